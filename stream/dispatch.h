// Calls into a stream function table. The name-taking calls hand the table
// the name in its width: UTF-16 for version 4, an ANSI copy otherwise.
// Nothing checks that a slot is filled; callers that may meet an empty slot
// check it first.
#pragma once

#include "ruzivoz/iofuncs.h"
#include "win32.h"

#include <cstdint>

int32_t CallCreate(const IOFuncs *io, const WCHAR *name, int32_t format, int32_t open_param,
                   const void *base_url, int32_t flags);
int32_t CallOpen(const IOFuncs *io, const WCHAR *name, int32_t format, int32_t open_param,
                 const void *base_url, int32_t flags);
int32_t CallRemove(const IOFuncs *io, const WCHAR *name, int32_t context);

int32_t CallClose(const IOFuncs *io, int32_t handle);
int32_t CallWrite(const IOFuncs *io, int32_t handle, const void *bytes, int32_t count);
int32_t CallRead(const IOFuncs *io, int32_t handle, void *buffer, int32_t count);
int32_t CallSeek(const IOFuncs *io, int32_t handle, int32_t offset, int32_t origin);

// True when the table's version (its low 16 bits) asks for UTF-16 names.
inline bool TakesWideNames(const IOFuncs *io) {
  return (io->version & 0xFFFF) == IOFUNCS_VERSION_WIDE;
}
