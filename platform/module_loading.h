// Loading the libraries the driver reaches at run time, never through the
// current directory.
#pragma once

#include "win32.h"

#include <string>

// A companion module (a stream driver), looked for in the directory of the
// module that asks, then where the system keeps its libraries.
HMODULE LoadCompanionModule(LPCWSTR name);
// A library of the system (WinINet).
HMODULE LoadSystemModule(LPCWSTR name);
// A module that belongs to the program or library that asks, never to be
// taken from anywhere else: file (a UTF-8 name) by its full path in the
// asking module's own directory (a build tree keeps everything there),
// then in folder, a path relative to that directory (where an installed
// tree keeps its private modules). Neither the loader's search path nor
// the current directory takes part. Returns null, with the last error set,
// when neither holds a module that loads; searched then names the two
// places, for a message.
HMODULE LoadPrivateModule(const std::string &file, const std::string &folder,
                          std::string &searched);
