// The entry routine of a module, which the platform calls when the module
// is attached to or detached from a process or thread. A module that links
// one of the entry hooks defines it.
#pragma once

#include "win32.h"

BOOL ModuleEntry(DWORD reason);
