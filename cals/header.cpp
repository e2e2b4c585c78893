#include "header.h"

#include "dispatch.h"
#include "ruzivoz/errors.h"
#include "ruzivoz/tags.h"
#include "vezavoru/vezavoru.h"
#include "zelprint.h"

#include <cstring>
#include <iterator>

namespace {

// Moves the believed stream position on by count. An unknown position (-1)
// stays unknown, and so does one that would leave the 32-bit range.
void AdvancePosition(CalsDoc *doc, int32_t count) {
  if (doc->position < 0)
    return;
  int64_t next = int64_t{doc->position} + count;
  doc->position = next > INT32_MAX ? -1 : static_cast<int32_t>(next);
}

// ---- Reader ----------------------------------------------------------------

constexpr char kWidthHeightKey[] = "rpelcnt: ";
constexpr char kDensityKey[] = "rdensty: ";
constexpr char kRotationKey[] = "rorient: ";
constexpr char kRasterTypeKey[] = "rtype: ";

template <std::size_t N> bool StartsWith(const unsigned char *record, const char (&keyword)[N]) {
  return std::memcmp(record, keyword, N - 1) == 0;
}

// The decimal digits found in columns first..last, read in order; every
// other byte is skipped and does not end the scan.
int32_t ColumnDigits(const unsigned char *record, int first, int last) {
  int32_t value = 0;
  for (int column = first; column <= last; ++column)
    if (record[column] >= '0' && record[column] <= '9')
      value = value * 10 + (record[column] - '0');
  return value;
}

bool IsBlank(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// The signed number that starts at column first: blanks skipped, an
// optional sign, digits up to the first other byte or the record's end.
// Magnitudes above 999999 are held at 1000000; no rotation is that large.
int32_t LeadingNumber(const unsigned char *record, int first) {
  constexpr int32_t kCap = 1000000;
  int column = first;
  while (column < kHeaderRecordSize && IsBlank(record[column]))
    ++column;
  bool negative = false;
  if (column < kHeaderRecordSize && (record[column] == '+' || record[column] == '-'))
    negative = record[column++] == '-';
  int32_t value = 0;
  for (; column < kHeaderRecordSize && record[column] >= '0' && record[column] <= '9'; ++column) {
    value = value * 10 + (record[column] - '0');
    if (value > kCap)
      value = kCap;
  }
  return negative ? -value : value;
}

intptr_t OrientationFromDegrees(int32_t degrees) {
  switch (degrees) {
  case 90:
    return 2;
  case 180:
    return 3;
  case 270:
    return 4;
  default:
    return 1;
  }
}

struct HeaderValues {
  int32_t width = -1;
  int32_t height = -1;
  int32_t raster_type = -1;
};

// Acts on one record: the first keyword it begins with decides.
void ReadRecord(const unsigned char *record, HeaderValues &values, Tag orientation_tag) {
  if (StartsWith(record, kWidthHeightKey)) {
    values.width = ColumnDigits(record, 9, 14);
    values.height = ColumnDigits(record, 16, 21);
  } else if (StartsWith(record, kDensityKey)) {
    // Recognised, not used: the page keeps its own XResolution.
  } else if (StartsWith(record, kRotationKey)) {
    TagSetLong(orientation_tag, OrientationFromDegrees(LeadingNumber(record, 9)));
  } else if (StartsWith(record, kRasterTypeKey)) {
    values.raster_type = ColumnDigits(record, 7, 7);
  }
}

// ---- Writer ----------------------------------------------------------------

// The start of records 0 to 10; records 11 to 15 are blank.
constexpr const char *kRecordTemplates[] = {
    "srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE",
    "srcgph: NONE",   "doccls: NONE",   "rtype: 1",       kRotationKey,
    kWidthHeightKey,  kDensityKey,      "notes: NONE",
};
constexpr int kRotationRecord = 7;
constexpr int kWidthHeightRecord = 8;
constexpr int kDensityRecord = 9;
constexpr int kValueColumn = 9;

constexpr int32_t kMaxDots = 999999;
constexpr int32_t kMaxDensity = 9999;

// The attributes a header is written from, checked to fit its fields.
struct HeaderAttributes {
  int32_t degrees = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t density = 0;
};

// Reads the four attributes. Returns 0, a tag read's code, or
// ERR_INVALID_ARG for a value the fixed-width fields cannot hold.
int32_t ReadAttributes(Tag orientation_tag, Tag width_tag, Tag length_tag, Tag xresolution_tag,
                       HeaderAttributes &out) {
  intptr_t orientation = 0, width = 0, height = 0;
  int32_t resolution[2] = {0, 0};
  int32_t result = TagGetLong(orientation_tag, &orientation);
  if (result == 0)
    result = TagGetLong(width_tag, &width);
  if (result == 0)
    result = TagGetLong(length_tag, &height);
  if (result == 0)
    result = TagGetData(xresolution_tag, 0, TAG_TYPE_RATIONAL, 1, resolution);
  if (result != 0)
    return result < 0 ? result : ERR_INVALID_ARG;

  const int32_t numerator = resolution[0];
  const int32_t denominator = resolution[1];
  if (width < 0 || width > kMaxDots || height < 0 || height > kMaxDots || denominator <= 0)
    return ERR_INVALID_ARG;
  // The resolution rounded up to whole dots per inch (toward zero below 0).
  const int64_t density = (int64_t{numerator} + denominator - 1) / denominator;
  if (density < 0 || density > kMaxDensity)
    return ERR_INVALID_ARG;

  // Orientation 1 to 4 is 0, 90, 180, 270 degrees; other values wrap.
  out.degrees = static_cast<int32_t>(90 * ((static_cast<uintptr_t>(orientation) - 1) & 3));
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.density = static_cast<int32_t>(density);
  return 0;
}

void BuildRecord(int index, const HeaderAttributes &values, char (&record)[kHeaderRecordSize]) {
  std::memset(record, ' ', sizeof record);
  if (index >= static_cast<int>(std::size(kRecordTemplates)))
    return;
  const char *text = kRecordTemplates[index];
  std::memcpy(record, text, std::strlen(text));
  char *field = record + kValueColumn;
  switch (index) {
  case kRotationRecord:
    field = FormatDecimal(field, values.degrees, 3);
    *field++ = ',';
    FormatDecimal(field, 270, 3);
    break;
  case kWidthHeightRecord:
    field = FormatDecimal(field, values.width, 6);
    *field++ = ',';
    FormatDecimal(field, values.height, 6);
    break;
  case kDensityRecord:
    FormatDecimal(field, values.density, 4);
    break;
  default:
    break;
  }
}

} // namespace

int32_t CalsReadExact(CalsDoc *doc, void *destination, int32_t count) {
  if (count < 0)
    return ERR_INVALID_ARG;
  int32_t got = CallRead(&doc->io, doc->handle, destination, count);
  if (got < 0) {
    doc->position = -1;
    return got;
  }
  AdvancePosition(doc, count);
  return got == count ? 0 : ERR_SHORT_TRANSFER;
}

int32_t CalsWriteExact(CalsDoc *doc, const void *source, int32_t count) {
  if (count < 0)
    return ERR_INVALID_ARG;
  int32_t result = CallWrite(&doc->io, doc->handle, source, count);
  if (result < 0) {
    doc->position = -1;
    return result;
  }
  AdvancePosition(doc, count);
  if (doc->position > doc->file_size)
    doc->file_size = doc->position;
  return result;
}

int32_t CalsRefill(CalsDoc *doc) {
  const int64_t remaining = int64_t{doc->file_size} - doc->position;
  const int32_t count =
      remaining <= 0 ? 0
                     : static_cast<int32_t>(remaining < kTransferBufferSize ? remaining
                                                                            : kTransferBufferSize);
  if (count > 0) {
    int32_t result = CalsReadExact(doc, doc->buffer, count);
    if (result < 0)
      return result;
  }
  doc->buf_left = count;
  doc->buf_offset = 0;
  if (doc->position >= doc->file_size)
    doc->at_end = 1;
  return count;
}

int32_t CalsRewind(CalsDoc *doc) {
  if (doc->position != 0)
    doc->position = CallSeek(&doc->io, doc->handle, 0, 0);
  return doc->position == 0 ? 0 : ERR_SEEK;
}

int32_t CalsParseHeader(CalsDoc *doc, Tag width_tag, Tag length_tag, Tag orientation_tag) {
  HeaderValues values;
  int32_t result = CalsRefill(doc);
  if (result < 0)
    return result;
  for (int record = 0; record < kHeaderRecordCount; ++record) {
    if (doc->buf_left == 0) {
      result = CalsRefill(doc);
      if (result < 0)
        return result;
    }
    if (doc->buf_left < kHeaderRecordSize)
      return ERR_BAD_FILE; // the file ends inside the header
    ReadRecord(doc->buffer + doc->buf_offset, values, orientation_tag);
    doc->buf_left -= kHeaderRecordSize;
    doc->buf_offset += kHeaderRecordSize;
  }
  if (values.width <= 0 || values.height <= 0 || values.raster_type != 1)
    return ERR_BAD_FILE;
  TagSetLong(width_tag, values.width);
  TagSetLong(length_tag, values.height);
  return 0;
}

int32_t CalsWriteHeader(CalsDoc *doc, Tag orientation_tag, Tag width_tag, Tag length_tag,
                        Tag xresolution_tag) {
  HeaderAttributes values;
  int32_t result = ReadAttributes(orientation_tag, width_tag, length_tag, xresolution_tag, values);
  if (result != 0) {
    doc->last_error = result;
    return -1;
  }
  char record[kHeaderRecordSize];
  for (int index = 0; index < kHeaderRecordCount; ++index) {
    BuildRecord(index, values, record);
    result = CalsWriteExact(doc, record, kHeaderRecordSize);
    if (result < 0) {
      doc->last_error = result;
      return -1;
    }
  }
  return 0;
}
