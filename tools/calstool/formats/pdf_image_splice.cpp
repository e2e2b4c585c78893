/*
 * Takes a finished PDF held in memory, with a short marker where each image's data belongs, and
 * writes it out with the real data put in. WriteSplicedPdf locates every marker and its /Length,
 * sorts these places, and rebuilds the end of the document with new offsets, all before the first
 * byte is written. It then copies the text between the places and lets each image's source write
 * straight to the output. The sizes given beforehand fix every offset, so a source must hand on
 * exactly that many bytes.
 */
#include "formats/pdf_image_splice.h"

#include "driver/tool_error.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace calstool {

namespace {

// Where an image's placeholder and its /Length stand in the document, and
// how much longer the document grows there.
struct Splice {
  const SplicedImage *image;
  std::size_t length_at;  // the /Length's digits
  std::size_t length_end;
  std::size_t data_at;    // the placeholder
  std::size_t data_end;
  std::string length;     // the image's own, in digits
  // Signed, since an image may be shorter than its placeholder: 9 bytes in place of 60 give -1
  // digit and -51 bytes, so -52.
  int64_t growth;
};

[[noreturn]] void Unexpected(const std::string &subject, const std::string &what) {
  throw ToolError(subject, "cannot write the PDF: " + what);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits that start at at, and where they end; none is an error.
std::size_t DigitsEnd(const std::string &text, std::size_t at, const std::string &subject) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end]))
    ++end;
  // Any number of nineteen digits fits in 64 bits, so std::stoull on these digits cannot overflow.
  if (end == at || end - at > 19)
    Unexpected(subject, "a number was looked for and not found");
  return end;
}

// The placeholder's stream is found by its unique text, just after the
// stream keyword's line end; its /Length is the last of the stream's
// dictionary, before that keyword.
Splice FindSplice(const std::string &document, const SplicedImage &image,
                  const std::string &subject) {
  Splice splice{&image, 0, 0, 0, 0, std::to_string(image.size), 0};
  splice.data_at = document.find(image.placeholder);
  if (splice.data_at == std::string::npos ||
      document.find(image.placeholder, splice.data_at + 1) != std::string::npos)
    Unexpected(subject, "an image's place is not found once");
  splice.data_end = splice.data_at + image.placeholder.size();
  std::size_t keyword = document.rfind("stream", splice.data_at);
  std::size_t line_end = keyword + 6;
  // line_end means nothing when keyword is npos, so that test comes first and keeps compare from
  // using it.
  if (keyword == std::string::npos ||
      (document.compare(line_end, splice.data_at - line_end, "\n") != 0 &&
       document.compare(line_end, splice.data_at - line_end, "\r\n") != 0))
    Unexpected(subject, "an image's data does not follow its stream keyword");
  std::size_t key = document.rfind("/Length ", keyword);
  // A >> must stand between the key and the keyword; when there is none, find gives npos, which is
  // greater than keyword and so is refused too.
  if (key == std::string::npos || document.find(">>", key) > keyword)
    Unexpected(subject, "an image's /Length is not found");
  splice.length_at = key + 8;
  splice.length_end = DigitsEnd(document, splice.length_at, subject);
  // An indirect length such as /Length 12 0 R reads as 12 and is refused here for a placeholder of
  // 60 bytes.
  if (document.compare(splice.length_at, splice.length_end - splice.length_at,
                       std::to_string(image.placeholder.size())) != 0)
    Unexpected(subject, "an image's /Length is not its placeholder's");
  // Both the digits and the data count: 1000 bytes in place of 60 add 4 - 2 digits and 1000 - 60
  // bytes, 942 in all.
  splice.growth = static_cast<int64_t>(splice.length.size()) -
                  static_cast<int64_t>(splice.length_end - splice.length_at) +
                  static_cast<int64_t>(image.size) -
                  static_cast<int64_t>(image.placeholder.size());
  return splice;
}

// Where a byte of the document at offset lands in the output: every image
// before it has grown it.
uint64_t Moved(uint64_t offset, const std::vector<Splice> &splices) {
  // An object that holds an image starts before that image's data_end, so only earlier images move
  // it. After one image of growth 942, an object at 5000 lands at 5942.
  int64_t growth = 0;
  for (const Splice &splice : splices)
    if (splice.data_end <= offset)
      growth += splice.growth;
  return static_cast<uint64_t>(static_cast<int64_t>(offset) + growth);
}

// The document from its cross-reference table on (at xref), every offset
// moved: the table's entries keep their twenty bytes, and startxref gives
// where the table itself now is.
std::string MovedTail(const std::string &document, std::size_t xref,
                      const std::vector<Splice> &splices, const std::string &subject) {
  std::string tail = document.substr(xref);
  std::size_t at = 4; // after "xref"
  auto skip_line_end = [&] {
    std::size_t from = at;
    while (at < tail.size() && (tail[at] == '\r' || tail[at] == '\n'))
      ++at;
    if (at == from)
      Unexpected(subject, "the cross-reference table is not as written");
  };
  skip_line_end();
  // Each turn reads one subsection: first object number, space, entry count, entries. The loop
  // ends at the first character that is not a digit, such as the start of the trailer keyword.
  while (at < tail.size() && IsDigit(tail[at])) {
    at = DigitsEnd(tail, at, subject);
    if (at >= tail.size() || tail[at] != ' ')
      Unexpected(subject, "the cross-reference table is not as written");
    std::size_t count_at = at + 1;
    at = DigitsEnd(tail, count_at, subject);
    uint64_t count = std::stoull(tail.substr(count_at, at - count_at));
    skip_line_end();
    // Dividing what is left, rather than multiplying count, cannot overflow, and it keeps at + 17
    // inside tail for every entry.
    if (count > (tail.size() - at) / 20)
      Unexpected(subject, "the cross-reference table is not as written");
    for (uint64_t k = 0; k < count; ++k, at += 20) {
      if (DigitsEnd(tail, at, subject) != at + 10 || (tail[at + 17] != 'n' && tail[at + 17] != 'f'))
        Unexpected(subject, "the cross-reference table is not as written");
      // The first field of a free entry is an object number, not an offset, so it stays.
      if (tail[at + 17] != 'n')
        continue;
      uint64_t moved = Moved(std::stoull(tail.substr(at, 10)), splices);
      // A wider number would not fit the entry's ten digits and would shift the entries behind it.
      if (moved > 9999999999u)
        Unexpected(subject, "the file would be larger than a cross-reference table can tell");
      char digits[16];
      std::snprintf(digits, sizeof digits, "%010llu", static_cast<unsigned long long>(moved));
      tail.replace(at, 10, digits);
    }
  }
  std::size_t start = tail.rfind("startxref");
  if (start == std::string::npos || start < at)
    Unexpected(subject, "startxref is not found");
  std::size_t number = start + 9;
  while (number < tail.size() && (tail[number] == '\r' || tail[number] == '\n'))
    ++number;
  std::size_t number_end = DigitsEnd(tail, number, subject);
  // The table lies after every image, so all growth counts here. The number may gain digits, since
  // the table's entries are already done.
  tail.replace(number, number_end - number, std::to_string(Moved(xref, splices)));
  return tail;
}

} // namespace

// Fixed field widths make each text 15 + 32 + 1 + 12 = 60 bytes; the tag is shared by one call's
// placeholders and the number tells them apart.
std::vector<std::string> ImagePlaceholders(std::size_t count) {
  std::random_device random;
  char tag[40];
  std::snprintf(tag, sizeof tag, "%08x%08x%08x%08x", random(), random(), random(), random());
  std::vector<std::string> placeholders;
  for (std::size_t k = 0; k < count; ++k) {
    char text[96];
    std::snprintf(text, sizeof text, "calstool image %s %012llu", tag,
                  static_cast<unsigned long long>(k));
    placeholders.push_back(text);
  }
  return placeholders;
}

void WriteSplicedPdf(const std::string &document, const std::vector<SplicedImage> &images,
                     ByteOutput &output, const std::string &subject) {
  std::vector<Splice> splices;
  for (const SplicedImage &image : images)
    splices.push_back(FindSplice(document, image, subject));
  // The copying below only moves forward, and back() must be the last image when the table's place
  // is checked.
  std::sort(splices.begin(), splices.end(),
            [](const Splice &a, const Splice &b) { return a.data_at < b.data_at; });
  std::size_t start = document.rfind("startxref");
  if (start == std::string::npos)
    Unexpected(subject, "startxref is not found");
  std::size_t number = start + 9;
  while (number < document.size() && (document[number] == '\r' || document[number] == '\n'))
    ++number;
  std::size_t xref = std::stoull(document.substr(number, DigitsEnd(document, number, subject) - number));
  if (document.compare(xref, 4, "xref") != 0 || (!splices.empty() && xref < splices.back().data_end))
    Unexpected(subject, "the cross-reference table is not where startxref says");
  std::string tail = MovedTail(document, xref, splices, subject);

  std::size_t at = 0;
  auto copy_to = [&](std::size_t end) {
    output.Write(document.data() + at, end - at);
    at = end;
  };
  for (const Splice &splice : splices) {
    copy_to(splice.length_at);
    output.Write(splice.length.data(), splice.length.size());
    // Moving at without writing leaves out the old digits; the same is done with the placeholder
    // below.
    at = splice.length_end;
    copy_to(splice.data_at);
    uint64_t given = 0;
    splice.image->coded([&](const uint8_t *bytes, std::size_t size) {
      given += size;
      // Checked before the write, so surplus bytes never reach the output and push later objects
      // off their offsets.
      if (given > splice.image->size)
        throw ToolError(subject, "an image gave more bytes than it was counted to hold");
      output.Write(bytes, size);
    });
    if (given != splice.image->size)
      throw ToolError(subject, "an image gave fewer bytes than it was counted to hold");
    at = splice.data_end;
  }
  copy_to(xref);
  output.Write(tail.data(), tail.size());
}

} // namespace calstool
