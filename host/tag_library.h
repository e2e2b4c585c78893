// What the driver needs of the host's tag library beyond the operations it
// links to: the module it is found in. The driver looks the module up and
// never loads it.
#pragma once

#include "win32.h"

constexpr char kTagLibraryModule[] = "VEZAVORU.DLL";

// A procedure of the tag library the host has loaded, or null when the
// library or the procedure is not there.
inline FARPROC FindTagLibraryProc(const char *name) {
  HMODULE module = GetModuleHandleA(kTagLibraryModule);
  return module != nullptr ? GetProcAddress(module, name) : nullptr;
}
