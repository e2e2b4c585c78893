// What a CALS header means, worked out here on its own so that the fuzz
// targets can hold the driver's reader and writer against it: which bytes a
// reader accepts and with what attributes, and the exact bytes a writer
// produces for given attributes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace header_model {

constexpr std::size_t kRecord = 128;
constexpr std::size_t kHeader = 2048;

struct ReadResult {
  bool accepted = false;
  int32_t width = 0;
  int32_t height = 0;
  // The orientation the last rotation record gives; 0 when none does.
  int32_t orientation = 0;
};

inline bool Begins(const unsigned char *record, const char *keyword) {
  return std::memcmp(record, keyword, std::strlen(keyword)) == 0;
}

// Digits anywhere in columns first..last, in order; other bytes skipped.
inline int32_t Digits(const unsigned char *record, int first, int last) {
  int32_t value = 0;
  for (int column = first; column <= last; ++column)
    if (record[column] >= '0' && record[column] <= '9')
      value = value * 10 + (record[column] - '0');
  return value;
}

// The rotation number starting at column 9, as an orientation code.
inline int32_t Orientation(const unsigned char *record) {
  std::size_t column = 9;
  auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (column < kRecord && blank(record[column]))
    ++column;
  bool negative = false;
  if (column < kRecord && (record[column] == '+' || record[column] == '-'))
    negative = record[column++] == '-';
  int64_t value = 0;
  for (; column < kRecord && record[column] >= '0' && record[column] <= '9'; ++column)
    value = std::min<int64_t>(value * 10 + (record[column] - '0'), 10000000); // no rotation is larger
  if (negative)
    value = -value;
  return value == 90 ? 2 : value == 180 ? 3 : value == 270 ? 4 : 1;
}

// What a reader makes of a whole file.
inline ReadResult Read(const std::string &file) {
  ReadResult result;
  if (file.size() < kHeader)
    return result;
  int32_t width = -1, height = -1, type = -1;
  for (std::size_t index = 0; index < 16; ++index) {
    auto record = reinterpret_cast<const unsigned char *>(file.data() + index * kRecord);
    if (Begins(record, "rpelcnt: ")) {
      width = Digits(record, 9, 14);
      height = Digits(record, 16, 21);
    } else if (Begins(record, "rdensty: ")) {
    } else if (Begins(record, "rorient: ")) {
      result.orientation = Orientation(record);
    } else if (Begins(record, "rtype: ")) {
      type = Digits(record, 7, 7);
    }
  }
  result.accepted = width > 0 && height > 0 && type == 1;
  result.width = width;
  result.height = height;
  return result;
}

inline bool Identified(const std::string &file) {
  return file.size() >= 9 && (file.compare(0, 9, "srcdocid:") == 0 ||
                              file.compare(0, 9, "scrdocid:") == 0);
}

// value in exactly width digits, its lowest ones.
inline std::string Fixed(int64_t value, int width) {
  std::string digits(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, value /= 10)
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  return digits;
}

inline std::string Padded(const std::string &text) {
  std::string record = text;
  record.resize(kRecord, ' ');
  return record;
}

struct Attributes {
  int64_t width;
  int64_t height;
  int64_t orientation;
  int64_t numerator;
  int64_t denominator;
};

// Whether a header can be written for the attributes: every number fits
// its field, and the resolution's denominator is positive.
inline bool Writable(const Attributes &a) {
  if (a.width < 0 || a.width > 999999 || a.height < 0 || a.height > 999999 || a.denominator <= 0)
    return false;
  const int64_t density = (a.numerator + a.denominator - 1) / a.denominator;
  return density >= 0 && density <= 9999;
}

// The 2048 bytes written for attributes that are writable.
inline std::string Written(const Attributes &a) {
  const int64_t degrees = 90 * ((static_cast<uint64_t>(a.orientation) - 1) & 3);
  const int64_t density = (a.numerator + a.denominator - 1) / a.denominator;
  const std::string texts[] = {
      "srcdocid: NONE",
      "dstdocid: NONE",
      "txtfilid: NONE",
      "figid: NONE",
      "srcgph: NONE",
      "doccls: NONE",
      "rtype: 1",
      "rorient: " + Fixed(degrees, 3) + ",270",
      "rpelcnt: " + Fixed(a.width, 6) + "," + Fixed(a.height, 6),
      "rdensty: " + Fixed(density, 4),
      "notes: NONE",
  };
  std::string header;
  for (const std::string &text : texts)
    header += Padded(text);
  while (header.size() < kHeader)
    header += Padded("");
  return header;
}

} // namespace header_model
