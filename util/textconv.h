// Name conversions between UTF-16 and the system's ANSI code page. Copies
// live in movable global memory and are released with FreeConverted right
// after the call that needs them.
#pragma once

#include "win32.h"

#include <cstdint>
#include <string>

// An ANSI copy of a NUL-terminated UTF-16 text, or null (null text, or no memory).
char *WideToAnsi(const WCHAR *text);
// A UTF-16 copy of a NUL-terminated ANSI text, or null (null text, or no memory).
WCHAR *AnsiToWide(const char *text);
// Releases a copy made by WideToAnsi or AnsiToWide; returns 0.
int32_t FreeConverted(void *copy);

// The string object's text up to its first NUL, converted. Both throw
// std::bad_alloc when the copy cannot be made, so no caller is handed a
// null name.
std::string ToAnsiString(const WString &text);
WString ToWideString(const std::string &text);
