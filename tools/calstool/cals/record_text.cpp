/*
 * Converts a header record to printable text and back. Both directions use one test for the bytes
 * that stand for themselves, so a byte the writer escapes is accepted by the reader only in its
 * escaped form.
 */
#include "cals/record_text.h"

#include "cals/header_reader.h"

namespace calstool {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool StaysAsIs(unsigned char byte) { return byte >= 0x20 && byte < 0x7f && byte != '%'; }

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9')
    return digit - '0';
  if (digit >= 'A' && digit <= 'F')
    return digit - 'A' + 10;
  return -1; // lower case is never written, so it is not read either
}

} // namespace

std::string RecordText(std::string_view record) {
  std::size_t end = record.find_last_not_of(' ');
  // A record of spaces alone finds no last character and becomes empty text.
  record = end == std::string_view::npos ? std::string_view() : record.substr(0, end + 1);
  std::string text;
  for (char c : record) {
    auto byte = static_cast<unsigned char>(c);
    if (StaysAsIs(byte)) {
      text += c;
    } else {
      text += '%';
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 15];
    }
  }
  return text;
}

std::optional<std::string> RecordFromText(std::string_view text) {
  std::string record;
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (StaysAsIs(byte)) {
      record += text[at];
      continue;
    }
    // The count includes the '%' itself, so two digits must still follow it.
    if (byte != '%' || text.size() - at < 3)
      return std::nullopt;
    int high = HexValue(text[at + 1]);
    int low = HexValue(text[at + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    record += static_cast<char>(high * 16 + low);
    at += 2;
  }
  // Measured after decoding, since "%41" is three characters but one byte.
  if (record.size() > kRecordBytes)
    return std::nullopt;
  record.resize(kRecordBytes, ' ');
  return record;
}

} // namespace calstool
