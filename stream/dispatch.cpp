/*
 * Forwards each stream call to the matching slot of a table. Create, open and remove go through
 * one template that picks the name's width from the table's version; the calls on a handle pass
 * their arguments straight on, and the slot's result comes back unchanged.
 */
#include "dispatch.h"

#include "ruzivoz/errors.h"
#include "textconv.h"

#include <new>

namespace {

// Calls slot with the name in the table's width. The ANSI copy lives only
// for the call; a copy that cannot be made fails the call.
template <typename Slot, typename... Rest>
int32_t WithNameFor(const IOFuncs *io, Slot slot, const WCHAR *name, Rest... rest) {
  if (TakesWideNames(io))
    return slot(name, rest...);
  try {
    std::string ansi = ToAnsiString(WString(name));
    // The pointer is good only until this returns, so a slot that needs the name later must copy
    // it. A std::bad_alloc thrown by the slot itself is also caught below.
    return slot(ansi.c_str(), rest...);
  } catch (const std::bad_alloc &) {
    return ERR_NO_MEMORY;
  }
}

} // namespace

int32_t CallCreate(const IOFuncs *io, const WCHAR *name, int32_t format, int32_t open_param,
                   const void *base_url, int32_t flags) {
  return WithNameFor(io, io->create, name, format, open_param, base_url, flags);
}

int32_t CallOpen(const IOFuncs *io, const WCHAR *name, int32_t format, int32_t open_param,
                 const void *base_url, int32_t flags) {
  return WithNameFor(io, io->open, name, format, open_param, base_url, flags);
}

int32_t CallRemove(const IOFuncs *io, const WCHAR *name, int32_t context) {
  return WithNameFor(io, io->remove, name, context);
}

int32_t CallClose(const IOFuncs *io, int32_t handle) { return io->close(handle); }

int32_t CallWrite(const IOFuncs *io, int32_t handle, const void *bytes, int32_t count) {
  return io->write(handle, bytes, count);
}

int32_t CallRead(const IOFuncs *io, int32_t handle, void *buffer, int32_t count) {
  return io->read(handle, buffer, count);
}

int32_t CallSeek(const IOFuncs *io, int32_t handle, int32_t offset, int32_t origin) {
  return io->seek(handle, offset, origin);
}
