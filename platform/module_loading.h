// Loading the libraries the driver reaches at run time, never through the
// current directory.
#pragma once

#include "win32.h"

// A companion module (a stream driver), looked for in the directory of the
// module that asks, then where the system keeps its libraries.
HMODULE LoadCompanionModule(LPCWSTR name);
// A library of the system (WinINet).
HMODULE LoadSystemModule(LPCWSTR name);
