// What the built-in streams make of their open and creation flags.
#pragma once

#include "win32.h"

#include <cstdint>

// Access rights for open flags & 0x3: 0 read, 1 write, 2 and 3 both.
DWORD AccessFromOpenFlags(int32_t flags);
// Share mode for open flags & 0xF0: 0x10 none, 0x20 read, 0x30 write,
// anything else read and write.
DWORD ShareFromOpenFlags(int32_t flags);

// How a local create opens its file.
struct CreateDisposition {
  DWORD access;
  DWORD attributes;
  DWORD disposition;
};
CreateDisposition FromCreateFlags(int32_t flags);
