// Names handed to the driver are UTF-16 texts; the command line gives UTF-8.
#pragma once

#include "win32.h"

#include <string>

namespace calstool {

// The UTF-16 form of a UTF-8 text (malformed bytes become U+FFFD); throws
// ToolError about subject when it cannot be converted.
WString WideFromUtf8(const std::string &text, const std::string &subject);

// The UTF-8 form of a UTF-16 text (unpaired surrogates become U+FFFD).
std::string Utf8FromWide(const WCHAR *text);

} // namespace calstool
