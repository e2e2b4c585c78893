/*
 * Opens a CALS file through the driver, copies its page attributes out of the page's tags and then
 * hands on its coded data piece by piece. The constructor opens the document, then the page, and
 * only then reads the tags, which belong to the page; a step that fails becomes a ToolError about
 * the file. OpenCalsReader wraps this and, on failure, looks at the header again for a more exact
 * message.
 */
#include "cals/cals_reader.h"

#include "cals/header_reader.h"
#include "cals/identification.h"
#include "io/names.h"
#include "io/open_failure.h"
#include "driver/tool_error.h"
#include "vezavoru/vezavoru.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace calstool {

namespace {

intptr_t LongTag(TagList tags, int32_t id, const std::string &name, const char *what) {
  intptr_t value = 0;
  int32_t result = TagGetLong(TagListFind(tags, id), &value);
  if (result < 0)
    throw ToolError(name, std::string("the driver reports no ") + what, result);
  return value;
}

// Turns the orientation code into degrees; 1 and any code not listed mean no rotation.
int RotationOfOrientation(intptr_t orientation) {
  switch (orientation) {
  case 2: return 90;
  case 3: return 180;
  case 4: return 270;
  default: return 0;
  }
}

// The size of a local file too large for the driver's streams, whose
// offsets are 32-bit (the driver takes such a file for one that is not
// CALS); nothing for any other.
std::optional<uint64_t> SizePastDriverReach(const std::string &name) {
  std::optional<uint64_t> size = LocalFileSize(name);
  // A file of exactly 2147483647 bytes is still within reach; one byte more is not.
  if (!size || *size <= static_cast<uint64_t>(INT32_MAX))
    return std::nullopt;
  return size;
}

} // namespace

CalsReader::CalsReader(const Driver &driver, const std::string &name)
    : name_(name), document_(driver, name, STREAM_ACCESS_READ, name) {
  int32_t result = document_.Open();
  // The size is checked first because the driver gives the same error for a file that is too large
  // as for one that is not CALS.
  if (result == ERR_BAD_FILE) {
    if (std::optional<uint64_t> size = SizePastDriverReach(name))
      throw ToolError(name, "the file is " + std::to_string(*size) +
                                " bytes, past the 2 GiB (2147483647 bytes) that the driver's "
                                "32-bit offsets reach");
  }
  if (result == ERR_BAD_FILE)
    throw ToolError(name, "not a CALS file", result);
  if (result < 0)
    throw ToolError(name, OpenFailureWords(name, result), result);

  result = document_.OpenPage(RUZIVOZ_PAGE_READ);
  if (result == ERR_BAD_FILE)
    throw ToolError(name,
                    "not a valid CALS header (cut short, or without a usable size or raster type)",
                    result);
  if (result < 0)
    throw ToolError(name, Explained("cannot read the CALS header", result), result);

  TagList tags = document_.page_tags();
  intptr_t width = LongTag(tags, TAG_IMAGE_WIDTH, name, "width");
  intptr_t height = LongTag(tags, TAG_IMAGE_LENGTH, name, "height");
  // Checked while the values are still signed and wide, since the casts to 32 bits below would
  // hide a negative or oversized one.
  if (width <= 0 || height <= 0 || width > UINT32_MAX || height > UINT32_MAX)
    throw ToolError(name, "the driver reports an unusable page size");
  attributes_.width = static_cast<uint32_t>(width);
  attributes_.height = static_cast<uint32_t>(height);
  attributes_.rotation = RotationOfOrientation(LongTag(tags, TAG_ORIENTATION, name, "orientation"));
  attributes_.layout.turn = attributes_.rotation;
  attributes_.compression =
      static_cast<int32_t>(LongTag(tags, TAG_COMPRESSION, name, "compression"));
  int32_t resolution[2] = {0, 0};
  result = TagGetData(TagListFind(tags, TAG_XRESOLUTION), 0, TAG_TYPE_RATIONAL, 1, resolution);
  if (result < 0)
    throw ToolError(name, "the driver reports no resolution", result);
  attributes_.resolution = Resolution{resolution[0], resolution[1]};
}

std::size_t CalsReader::Read(uint8_t *buffer, std::size_t size) {
  if (at_end_ || size == 0)
    return 0;
  // The driver returns the count as a signed 32-bit number, so a larger request is cut down;
  // callers must expect fewer bytes than they asked for.
  uint32_t count = static_cast<uint32_t>(std::min<std::size_t>(size, INT32_MAX));
  int32_t got = document_.entries().PageRead(document_.page(), buffer, count);
  if (got >= 0)
    return static_cast<std::size_t>(got);
  int32_t code = document_.last_error();
  // A negative result with one of these codes is the end of the data, not a failure. It is
  // remembered, so later calls return 0 without asking the driver again.
  if (code == ERR_END_OF_DATA || code == 0) {
    at_end_ = true;
    return 0;
  }
  throw ToolError(name_, Explained("reading the coded data failed", code), code);
}

CalsReader OpenCalsReader(const Driver &driver, const std::string &name) {
  try {
    // Built directly in the caller's object: the document inside can be neither copied nor moved.
    return CalsReader(driver, name);
  } catch (const ToolError &) {
    std::optional<int> rtype;
    try {
      // A second failure here is swallowed, which leaves rtype empty and the first error as the
      // one to report.
      rtype = ReadCalsHeader(driver, name).rtype;
    } catch (const ToolError &) {
    }
    if (rtype && *rtype != 1)
      throw ToolError(name, UnsupportedTypeText(*rtype));
    // Throws the constructor's error again, as the header gave no better reason: it was
    // unreadable, had no type, or was of type 1.
    throw;
  }
}

} // namespace calstool
