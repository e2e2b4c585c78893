// The WinINet subset the URL streams use: the system's declarations on
// Windows, the declarations of our own module elsewhere. Callers never link
// WinINet: they load it with LoadWinInetModule and find each procedure by
// name, so the types of those procedures are given here.
#pragma once

#include "win32.h"

#ifdef _WIN32
#include <wininet.h>
#else
#include "posix/wininet/wininet_api.h"
#endif

using InternetOpenWFn = decltype(&InternetOpenW);
using InternetOpenUrlWFn = decltype(&InternetOpenUrlW);
using InternetReadFileFn = decltype(&InternetReadFile);
using InternetSetFilePointerFn = decltype(&InternetSetFilePointer);
using InternetCloseHandleFn = decltype(&InternetCloseHandle);
using InternetCombineUrlWFn = decltype(&InternetCombineUrlW);

// Loads WinINet for one more user: the system's from the system directory
// on Windows, and elsewhere the module named "WININET", looked for beside
// the module that asks, then on the loader's path. Null when it is missing.
inline HMODULE LoadWinInetModule() {
#ifdef _WIN32
  return LoadLibraryExW(L"wininet.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
#else
  return LoadLibraryW(u"WININET");
#endif
}
