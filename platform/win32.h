// The Win32 subset the driver is written against. On Windows these are the
// system's own declarations; elsewhere our layer provides the same names and
// signatures. Nothing outside platform/ knows which one it got.
#pragma once

#ifdef _WIN32
#include <windows.h>
#define WSTR(text) L##text
#else
#include "posix/win32_posix.h"
#define WSTR(text) u##text
#endif

#include <cstddef>
#include <string>

// A UTF-16 string object, whatever WCHAR is on this platform.
using WString = std::basic_string<WCHAR>;

// Case-sensitive comparison of at most count UTF-16 units.
int WcsNCmp(const WCHAR *a, const WCHAR *b, std::size_t count);
// Comparison of at most count UTF-16 units, ignoring ASCII case.
int WcsNICmp(const WCHAR *a, const WCHAR *b, std::size_t count);

// A procedure found with GetProcAddress, as the type the caller expects.
template <typename Fn> Fn ProcAs(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}
