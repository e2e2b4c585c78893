/*
 * Both functions walk the text one UTF-8 sequence at a time, with SequenceLength deciding what is
 * well formed. Printable escapes what it refuses and control characters too, while IsUtf8 stops at
 * the first refusal.
 */
#include "text/printable.h"

#include <cstdint>
#include <cstdio>

namespace calstool {

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the
// byte there does not start one (overlong forms and surrogates included).
std::size_t SequenceLength(const std::string &text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                       : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size())
    return 0;
  // The mask keeps the lead byte's payload bits, 0x1F for two bytes and 0x0F for three. E2 82 AC
  // starts as 2, becomes 0x82 and ends as 0x20AC.
  uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // A code below the smallest for its length is overlong: C0 80 decodes to 0, under 0x80, and is
  // refused.
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

bool IsControl(const std::string &text, std::size_t at, std::size_t length) {
  auto lead = static_cast<uint8_t>(text[at]);
  if (length == 1)
    return lead < 0x20 || lead == 0x7F;
  // U+0080..U+009F are C2 80..C2 9F.
  return length == 2 && lead == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0;
}

void AppendEscaped(std::string &out, uint8_t byte) {
  // Four characters and the terminating NUL.
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

} // namespace

std::string Printable(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = SequenceLength(text, at);
    if (length == 0 || IsControl(text, at, length)) {
      // A malformed sequence costs one byte only, so a good character right after it is still
      // recognized. A C1 control has both its bytes escaped: \xC2\x85.
      for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i)
        AppendEscaped(out, static_cast<uint8_t>(text[at + i]));
      at += length == 0 ? 1 : length;
      continue;
    }
    out.append(text, at, length);
    at += length;
  }
  return out;
}

bool IsUtf8(const std::string &text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = SequenceLength(text, at);
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

} // namespace calstool
