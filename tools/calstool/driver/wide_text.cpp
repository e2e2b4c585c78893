/*
 * Converts names between UTF-8 and UTF-16 in two steps each way: the system is asked for the
 * length, then fills a string of that size.
 */
#include "driver/wide_text.h"

#include "driver/tool_error.h"

#include <climits>

namespace calstool {

WString WideFromUtf8(const std::string &text, const std::string &subject) {
  // MultiByteToWideChar fails on a length of 0, so an empty text is answered here.
  if (text.empty())
    return WString();
  if (text.size() > static_cast<std::size_t>(INT_MAX))
    throw ToolError(subject, "the name is too long");
  int length = static_cast<int>(text.size());
  int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (units <= 0)
    throw ToolError(subject, "the name cannot be converted to UTF-16");
  WString wide(static_cast<std::size_t>(units), 0);
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), units);
  return wide;
}

std::string Utf8FromWide(const WCHAR *text) {
  // The length -1 makes the count include the terminating NUL: "ab" gives 3, an empty text 1.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1)
    return std::string();
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.pop_back(); // the terminating NUL
  return utf8;
}

} // namespace calstool
