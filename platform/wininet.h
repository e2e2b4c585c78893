// The WinINet subset the URL streams use: the system's declarations on
// Windows, the declarations of our own module elsewhere. Callers never link
// WinINet: they load it by the name "WININET" (LoadSystemModule) and find
// each procedure by name, so the types of those procedures are given here.
#pragma once

#include "win32.h"

#ifdef _WIN32
// The system's header of the same name, past this directory on the path.
#include_next <wininet.h>
#else
#include "posix/wininet/wininet_api.h"
#endif

using InternetOpenWFn = decltype(&InternetOpenW);
using InternetOpenUrlWFn = decltype(&InternetOpenUrlW);
using InternetReadFileFn = decltype(&InternetReadFile);
using InternetSetFilePointerFn = decltype(&InternetSetFilePointer);
using InternetCloseHandleFn = decltype(&InternetCloseHandle);
using InternetCombineUrlWFn = decltype(&InternetCombineUrlW);
