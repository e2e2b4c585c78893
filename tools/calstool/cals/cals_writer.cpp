/*
 * Turns page attributes and a stream of coded bytes into a CALS file. The constructor opens the
 * document and its page and fills the tags, which must happen before any data goes out. All data
 * then passes through Put, whose first success sets header_written_; that flag decides how a later
 * failure is worded and whether Finish still has to force the header out.
 */
#include "cals/cals_writer.h"

#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "vezavoru/vezavoru.h"

#include <algorithm>
#include <climits>

namespace calstool {

namespace {

constexpr int32_t kCreateAfresh =
    OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | STREAM_ACCESS_READ_WRITE;

// An angle other than 90, 180 or 270 becomes 1, the same value as no rotation.
int32_t OrientationOfRotation(int rotation) {
  switch (rotation) {
  case 90: return 2;
  case 180: return 3;
  case 270: return 4;
  default: return 1;
  }
}

} // namespace

CalsWriter::CalsWriter(const Driver &driver, const std::string &name,
                       const PageAttributes &attributes, const std::string &subject)
    : subject_(subject), document_(driver, name, kCreateAfresh, subject) {
  int32_t result = document_.Open();
  if (result < 0)
    throw ToolError(subject, Explained("cannot create it", result), result);
  result = document_.OpenPage(RUZIVOZ_PAGE_WRITE);
  if (result < 0)
    throw ToolError(subject, Explained("cannot open a page for writing", result), result);

  TagList tags = document_.page_tags();
  const int32_t resolution[2] = {attributes.resolution.numerator,
                                 attributes.resolution.denominator};
  // Each tag is set only while the result is still 0, so the first failure's code survives to the
  // check below.
  result = TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), attributes.width);
  if (result == 0)
    result = TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), attributes.height);
  if (result == 0)
    result =
        TagSetLong(TagListFind(tags, TAG_ORIENTATION), OrientationOfRotation(attributes.rotation));
  if (result == 0)
    result = TagSetData(TagListFind(tags, TAG_XRESOLUTION), 0, TAG_TYPE_RATIONAL, 1, resolution);
  if (result < 0)
    throw ToolError(subject, "cannot set the page's attributes", result);
}

void CalsWriter::Put(const uint8_t *bytes, int32_t count) {
  int32_t result = document_.entries().PageWrite(document_.page(), bytes, count);
  if (result >= 0) {
    header_written_ = true;
    return;
  }
  int32_t code = document_.last_error();
  // Before the header is out, an invalid argument is blamed on the attributes; afterwards the same
  // code gets the general message.
  if (!header_written_ && code == ERR_INVALID_ARG)
    throw ToolError(subject_,
                    "the page does not fit a CALS header (width and height at most 999999 "
                    "pixels, density at most 9999 dpi)",
                    code);
  throw ToolError(subject_, Explained("writing failed", code), code);
}

void CalsWriter::Write(const uint8_t *bytes, std::size_t size) {
  StopIfInterrupted(subject_);
  while (size > 0) {
    // PageWrite's count is an int32_t, so 3000000000 bytes go as 2147483647 and then 852516353.
    int32_t count = static_cast<int32_t>(std::min<std::size_t>(size, INT32_MAX));
    Put(bytes, count);
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
}

void CalsWriter::Finish() {
  if (!header_written_)
    Put(nullptr, 0);
  document_.Close();
}

} // namespace calstool
