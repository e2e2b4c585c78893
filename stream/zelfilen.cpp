// The built-in stream functions. Each decides a stream's kind in one place:
// names served by an external stream driver are routed first, then URLs,
// then local files. Each kind's branch lives in a file of its own.
#include "builtin_streams.h"

#include "error_map.h"
#include "handle_table.h"
#include "iofile.h"
#include "local_stream.h"
#include "open_flags.h"
#include "rio_route.h"
#include "routed_stream.h"
#include "ruzivoz/errors.h"
#include "textconv.h"
#include "url_stream.h"

#include <memory>
#include <new>

namespace {

const WCHAR *Wide(const void *name) { return static_cast<const WCHAR *>(name); }

// Who serves a name: a stream driver (the row in entry), the built-in
// branches, or nobody can tell yet, since loading the driver ran out of
// memory.
enum class Route { kDriver, kBuiltIn, kNoMemory };

Route RouteOf(IoFile *record, const WCHAR *name, RioEntry *&entry) {
  try {
    entry = RioRoute(record, name);
    return entry != nullptr ? Route::kDriver : Route::kBuiltIn;
  } catch (const std::bad_alloc &) {
    return Route::kNoMemory;
  }
}

// Owns a converted copy for the length of one call.
struct ConvertedDeleter {
  void operator()(WCHAR *copy) const { FreeConverted(copy); }
};
using ConvertedName = std::unique_ptr<WCHAR, ConvertedDeleter>;

} // namespace

int32_t RUZ_CALL StreamCreate(const void *name, int32_t format, int32_t open_param,
                              const void *base_url, int32_t flags) {
  if (name == nullptr)
    return ERR_CREATE;
  IoFilePtr record = NewIoFile();
  if (!record)
    return MapLastError(ERR_NO_MEMORY);
  RioEntry *entry = nullptr;
  switch (RouteOf(record.get(), Wide(name), entry)) {
  case Route::kDriver:
    return RoutedCreate(std::move(record), Wide(name), format, open_param, base_url, flags);
  case Route::kNoMemory:
    return ERR_NO_MEMORY;
  case Route::kBuiltIn:
    break;
  }
  return LocalCreate(std::move(record), Wide(name), flags);
}

int32_t RUZ_CALL StreamOpen(const void *name, int32_t format, int32_t open_param,
                            const void *base_url, int32_t flags) {
  if (name == nullptr)
    return ERR_OPEN;
  DWORD access = AccessFromOpenFlags(flags);
  DWORD share = ShareFromOpenFlags(flags);
  IoFilePtr record = NewIoFile();
  if (!record)
    return MapLastError(ERR_NO_MEMORY);
  record->access = access;
  record->share = share;
  // Every file opened for writing is first held for reading only; the first
  // write takes write access.
  record->reopen_pending = (access & GENERIC_WRITE) != 0 ? 1 : 0;
  RioEntry *entry = nullptr;
  switch (RouteOf(record.get(), Wide(name), entry)) {
  case Route::kDriver:
    return RoutedOpen(std::move(record), Wide(name), format, open_param, base_url, flags);
  case Route::kNoMemory:
    return ERR_NO_MEMORY;
  case Route::kBuiltIn:
    break;
  }
  // A URL, or any name relative to a base URL, may open through WinINet;
  // otherwise the name given here is a local file.
  if (UrlOpen(record.get(), Wide(name), Wide(base_url)))
    return record.release()->self;
  return LocalOpen(std::move(record), Wide(name));
}

int32_t RUZ_CALL StreamClose(int32_t handle) {
  if (handle == 0)
    return 0;
  IoFile *record = LookupStream(handle);
  if (record == nullptr)
    return ERR_BAD_HANDLE;
  if (record->driver != nullptr)
    return RoutedClose(record);
  if (!IsUrlStream(record)) {
    int32_t result = LocalClose(record);
    if (result < 0)
      return result; // the stream stays open and may be closed again
  }
  IoFileFree(record);
  return 0;
}

int32_t RUZ_CALL StreamWrite(int32_t handle, const void *bytes, int32_t count) {
  IoFile *record = LookupStream(handle);
  if (record == nullptr)
    return ERR_BAD_HANDLE;
  if (record->driver != nullptr)
    return RoutedWrite(record, bytes, count);
  if (IsUrlStream(record))
    return UrlWrite(record);
  if (count < 0)
    return ERR_INVALID_ARG;
  return LocalWrite(record, bytes, count);
}

int32_t RUZ_CALL StreamRead(int32_t handle, void *buffer, int32_t count) {
  IoFile *record = LookupStream(handle);
  if (record == nullptr)
    return ERR_BAD_HANDLE;
  if (record->driver != nullptr)
    return RoutedRead(record, buffer, count);
  if (count < 0)
    return ERR_INVALID_ARG;
  if (IsUrlStream(record))
    return UrlRead(record, buffer, count);
  return LocalRead(record, buffer, count);
}

int32_t RUZ_CALL StreamSeek(int32_t handle, int32_t offset, int32_t origin) {
  IoFile *record = LookupStream(handle);
  if (record == nullptr)
    return ERR_BAD_HANDLE;
  if (record->driver != nullptr)
    return RoutedSeek(record, offset, origin);
  if (IsUrlStream(record))
    return UrlSeek(record, offset, origin);
  return LocalSeek(record, offset, origin);
}

int32_t RUZ_CALL StreamRemove(const void *name, int32_t context) {
  if (name == nullptr)
    return ERR_DELETE;
  RioEntry *entry = nullptr;
  switch (RouteOf(nullptr, Wide(name), entry)) {
  case Route::kDriver:
    return RoutedRemove(entry, Wide(name), context);
  case Route::kNoMemory:
    return ERR_NO_MEMORY;
  case Route::kBuiltIn:
    break;
  }
  return LocalRemove(Wide(name));
}

int32_t RUZ_CALL StreamCreateA(const void *name, int32_t format, int32_t open_param,
                               const void *base_url, int32_t flags) {
  ConvertedName wide(AnsiToWide(static_cast<const char *>(name)));
  if (name != nullptr && !wide)
    return ERR_NO_MEMORY;
  return StreamCreate(wide.get(), format, open_param, base_url, flags);
}

int32_t RUZ_CALL StreamOpenA(const void *name, int32_t format, int32_t open_param,
                             const void *base_url, int32_t flags) {
  ConvertedName wide(AnsiToWide(static_cast<const char *>(name)));
  ConvertedName wide_base(AnsiToWide(static_cast<const char *>(base_url)));
  if ((name != nullptr && !wide) || (base_url != nullptr && !wide_base))
    return ERR_NO_MEMORY;
  return StreamOpen(wide.get(), format, open_param, wide_base.get(), flags);
}

int32_t RUZ_CALL StreamRemoveA(const void *name, int32_t context) {
  ConvertedName wide(AnsiToWide(static_cast<const char *>(name)));
  if (name != nullptr && !wide)
    return ERR_NO_MEMORY;
  return StreamRemove(wide.get(), context);
}
