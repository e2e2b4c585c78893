// Writes a page with attributes and write sizes the input chooses into an
// in-memory stream, then reads the stream back through a second document.
// The file must be exactly the header that the attributes give followed by
// the bytes written; attributes that no header can hold must fail the first
// write and leave the file empty; and the second document must find the
// attributes and the data again.
//
// The input's last bytes are the script, the rest is the data to write.
#include "fuzz_check.h"
#include "header_model.h"
#include "memory_stream.h"
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "vezavoru/vezavoru.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using test_support::MemoryStream;

struct Script {
  int32_t width = 0;
  int32_t height = 0;
  int32_t orientation = 1;
  int32_t numerator = 300;
  int32_t denominator = 1;
  uint32_t mode = RUZIVOZ_PAGE_WRITE;
  bool create_afresh = false;
  std::vector<int32_t> pieces; // write sizes, used in turn
  int writes = 0;
};

// Mostly values near the fields' limits, sometimes any value at all.
int32_t Attribute(FuzzedDataProvider &input, int32_t low, int32_t high) {
  return input.ConsumeBool() ? input.ConsumeIntegral<int32_t>()
                             : input.ConsumeIntegralInRange(low, high);
}

Script TakeScript(FuzzedDataProvider &input) {
  Script s;
  s.width = Attribute(input, -2, 1000001);
  s.height = Attribute(input, -2, 1000001);
  s.orientation = Attribute(input, -1, 9);
  s.numerator = Attribute(input, -10, 100000);
  s.denominator = Attribute(input, -2, 12);
  s.mode = input.ConsumeIntegral<uint32_t>();
  s.create_afresh = input.ConsumeBool();
  const int pieces = input.ConsumeIntegralInRange(1, 8);
  for (int i = 0; i < pieces; ++i)
    s.pieces.push_back(input.ConsumeIntegralInRange<int32_t>(0, 20000));
  s.writes = input.ConsumeIntegralInRange(0, 32);
  return s;
}

intptr_t LongOf(TagList tags, int32_t id) {
  intptr_t value = -1;
  TagGetLong(TagListFind(tags, id), &value);
  return value;
}

// Sets the page's attributes as a host does. Returns what the page then
// holds: a store the tag library refuses leaves the default.
header_model::Attributes SetAttributes(CalsPage *page, const Script &s) {
  TagList tags = RuzIvozPageTags(page);
  header_model::Attributes held{2544, 0, 1, 300, 1};
  if (TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), s.width) == 0)
    held.width = s.width;
  if (TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), s.height) == 0)
    held.height = s.height;
  if (TagSetLong(TagListFind(tags, TAG_ORIENTATION), s.orientation) == 0)
    held.orientation = s.orientation;
  const int32_t resolution[2] = {s.numerator, s.denominator};
  if (TagSetData(TagListFind(tags, TAG_XRESOLUTION), 0, TAG_TYPE_RATIONAL, 1, resolution) == 0) {
    held.numerator = s.numerator;
    held.denominator = s.denominator;
  }
  return held;
}

// Writes the page; returns the bytes the driver took.
std::string WritePage(MemoryStream &stream, const Script &s, const std::string &data,
                      header_model::Attributes &held) {
  CalsDoc *doc = nullptr;
  FUZZ_CHECK(RuzIvozNew(&doc) == 0, "no document");
  test_support::SetAsciiName(doc, stream.ascii_name());
  if (s.create_afresh)
    test_support::SetDocLong(doc, TAG_OPEN_FLAGS,
                             OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | STREAM_ACCESS_READ_WRITE);
  IOFuncs table = MemoryStream::Table();
  RuzIvozSetIOFns(doc, &table);
  FUZZ_CHECK(RuzIvozDocOpen(doc) == 0, "the document was not created");
  FUZZ_CHECK(RuzIvozDocPageCount(doc) == 0, "a created document holds a page");

  CalsPage *page = nullptr;
  int32_t result = RuzIvozPageOpen(doc, &page, 1, s.mode);
  std::string taken;
  if ((s.mode & 7) == 0) {
    // Reading a file just created: there is no header to read.
    FUZZ_CHECK(result == ERR_BAD_FILE, "reading an empty file gave %d", result);
    FUZZ_CHECK(RuzIvozError(doc) == ERR_BAD_FILE, "not recorded");
    RuzIvozFree(doc);
    return taken;
  }
  FUZZ_CHECK(result == 0, "page open for writing gave %d", result);
  held = SetAttributes(page, s);
  const bool writable = header_model::Writable(held);
  std::size_t at = 0;
  for (int write = 0; write < s.writes; ++write) {
    const std::size_t left = data.size() - at;
    const int32_t count = static_cast<int32_t>(
        std::min<std::size_t>(left, static_cast<std::size_t>(s.pieces[write % s.pieces.size()])));
    result = RuzIvozPageWrite(page, data.data() + at, count);
    if (writable) {
      FUZZ_CHECK(result == count, "write of %d gave %d (error %d)", count, result,
                 RuzIvozError(doc));
      taken.append(data, at, static_cast<std::size_t>(count));
      at += static_cast<std::size_t>(count);
    } else {
      FUZZ_CHECK(result == -1 && RuzIvozError(doc) == ERR_INVALID_ARG,
                 "attributes no header holds: write gave %d (error %d)", result,
                 RuzIvozError(doc));
    }
  }
  FUZZ_CHECK(RuzIvozPageClose(page) == 0, "page close");
  FUZZ_CHECK(RuzIvozDocPageCount(doc) == 1, "a written document holds no page");
  RuzIvozFree(doc);
  FUZZ_CHECK(!stream.is_open(), "the stream was left open");
  return taken;
}

// Reads the stream back through a document of its own.
void ReadBack(MemoryStream &stream, const header_model::Attributes &held,
              const std::string &taken) {
  CalsDoc *doc = nullptr;
  FUZZ_CHECK(RuzIvozNew(&doc) == 0, "no document");
  test_support::SetAsciiName(doc, stream.ascii_name());
  test_support::SetDocLong(doc, TAG_OPEN_FLAGS, 0);
  IOFuncs table = MemoryStream::Table();
  RuzIvozSetIOFns(doc, &table);
  int32_t result = RuzIvozDocOpen(doc);
  CalsPage *page = nullptr;
  if (result == 0)
    result = RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ);
  // A header of a zero width or height is written but never read.
  const bool readable = held.width > 0 && held.height > 0;
  FUZZ_CHECK(result == (readable ? 0 : ERR_BAD_FILE), "reading back gave %d", result);
  if (result == 0) {
    TagList tags = RuzIvozPageTags(page);
    FUZZ_CHECK(LongOf(tags, TAG_IMAGE_WIDTH) == held.width, "width");
    FUZZ_CHECK(LongOf(tags, TAG_IMAGE_LENGTH) == held.height, "height");
    const int64_t orientation = ((static_cast<uint64_t>(held.orientation) - 1) & 3) + 1;
    FUZZ_CHECK(LongOf(tags, TAG_ORIENTATION) == orientation, "orientation");
    std::string data;
    std::vector<char> piece(5000);
    int32_t got;
    while ((got = RuzIvozPageRead(page, piece.data(), 5000)) >= 0)
      data.append(piece.data(), static_cast<std::size_t>(got));
    FUZZ_CHECK(RuzIvozError(doc) == ERR_END_OF_DATA, "reading back: %d", RuzIvozError(doc));
    FUZZ_CHECK(data == taken, "%zu bytes read back, %zu written", data.size(), taken.size());
  }
  RuzIvozFree(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  FuzzedDataProvider input(bytes, size);
  const Script script = TakeScript(input);
  const std::string data = input.ConsumeRemainingBytesAsString();

  MemoryStream stream(std::string(), false);
  header_model::Attributes held{};
  const std::string taken = WritePage(stream, script, data, held);
  if ((script.mode & 7) == 0)
    return 0;
  if (!header_model::Writable(held) || script.writes == 0) {
    FUZZ_CHECK(stream.contents().empty(), "%zu bytes in a file without a header",
               stream.contents().size());
    return 0;
  }
  FUZZ_CHECK(stream.contents() == header_model::Written(held) + taken,
             "the file is not the header and the data written");
  ReadBack(stream, held, taken);
  return 0;
}
