/*
 * Forwards each operation on a routed stream to the function table of the driver row that its
 * record points at. Create and open own a fresh record and, on success, return that record's
 * handle rather than the driver's. Later calls take the driver's handle back out of the record.
 */
#include "routed_stream.h"

#include "dispatch.h"
#include "error_map.h"
#include "ruzivoz/errors.h"

#include <new>

namespace {

// The record must already have its driver row set. Callers load the table once per operation, so
// the slot they test and the call they make use the same table.
const IOFuncs *TableOf(const IoFile *record) { return record->driver->funcs.load(); }

// Keeps the driver's handle and the name the stream was made by.
int32_t Keep(IoFilePtr record, const WCHAR *name, int32_t driver_handle) {
  record->driver_handle = driver_handle;
  try {
    record->name = name;
  } catch (const std::bad_alloc &) {
    // The name only serves messages here; the stream works without it.
  }
  // Ownership leaves the smart pointer here; RoutedClose frees the record later.
  return record.release()->self;
}

} // namespace

int32_t RoutedCreate(IoFilePtr record, const WCHAR *name, int32_t format, int32_t open_param,
                     const void *base_url, int32_t flags) {
  const IOFuncs *funcs = TableOf(record.get());
  int32_t driver_handle =
      funcs->create != nullptr ? CallCreate(funcs, name, format, open_param, base_url, flags) : 0;
  // Only a positive handle is success: a missing slot gives 0 and fails just as a driver's 0 or -5
  // does.
  if (driver_handle > 0)
    return Keep(std::move(record), name, driver_handle);
  return MapLastError(ERR_CREATE); // the library's own code is not passed on
}

int32_t RoutedOpen(IoFilePtr record, const WCHAR *name, int32_t format, int32_t open_param,
                   const void *base_url, int32_t flags) {
  const IOFuncs *funcs = TableOf(record.get());
  int32_t driver_handle =
      funcs->open != nullptr ? CallOpen(funcs, name, format, open_param, base_url, flags) : 0;
  if (driver_handle > 0)
    return Keep(std::move(record), name, driver_handle);
  return ERR_OPEN;
}

int32_t RoutedClose(IoFile *record) {
  const IOFuncs *funcs = TableOf(record);
  if (funcs->close == nullptr)
    return ERR_UNSUPPORTED;
  // Called before the record is freed, because the driver's handle is stored in it.
  int32_t result = CallClose(funcs, record->driver_handle);
  IoFileFree(record);
  return result;
}

int32_t RoutedWrite(IoFile *record, const void *bytes, int32_t count) {
  const IOFuncs *funcs = TableOf(record);
  // A negative count reaches the driver unchecked.
  return funcs->write != nullptr ? CallWrite(funcs, record->driver_handle, bytes, count)
                                 : ERR_UNSUPPORTED;
}

int32_t RoutedRead(IoFile *record, void *buffer, int32_t count) {
  const IOFuncs *funcs = TableOf(record);
  return funcs->read != nullptr ? CallRead(funcs, record->driver_handle, buffer, count)
                                : ERR_UNSUPPORTED;
}

int32_t RoutedSeek(IoFile *record, int32_t offset, int32_t origin) {
  const IOFuncs *funcs = TableOf(record);
  return funcs->seek != nullptr ? CallSeek(funcs, record->driver_handle, offset, origin)
                                : ERR_UNSUPPORTED;
}

int32_t RoutedRemove(const RioEntry *entry, const WCHAR *name, int32_t context) {
  // Removal has no stream record, so the table comes straight from the row.
  const IOFuncs *funcs = entry->funcs.load();
  return funcs->remove != nullptr ? CallRemove(funcs, name, context) : ERR_UNSUPPORTED;
}
