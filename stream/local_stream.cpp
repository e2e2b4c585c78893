/*
 * Runs streams on local files through the platform's file calls. Create and open own the record
 * until they succeed, then give it up and return its handle; on failure the record is released on
 * return. A file opened with reopen_pending set is held for reading only, and LocalWrite reopens
 * it through TakeWriteAccess before writing. Failures mostly pass through MapLastError with a code
 * naming the operation.
 */
#include "local_stream.h"

#include "error_map.h"
#include "open_flags.h"
#include "ruzivoz/errors.h"

#include <new>

namespace {

constexpr WCHAR kFileScheme[] = WSTR("file://");
constexpr std::size_t kFileSchemeLength = 7;

bool HasFile(const IoFile *record) {
  return record->file != nullptr && record->file != INVALID_HANDLE_VALUE;
}

HANDLE OpenExistingFile(const IoFile *record, DWORD access) {
  return CreateFileW(record->name.c_str(), access, record->share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Takes write access for a file held read-only since its open: reopens it
// with the access asked for, or with read access when that is refused, at
// the same position. Returns 0 when the write may go on.
int32_t TakeWriteAccess(IoFile *record) {
  // Moving by 0 from the current place only reads the position, which the reopened file needs
  // again.
  DWORD position = SetFilePointer(record->file, 0, nullptr, FILE_CURRENT);
  if (position == INVALID_SET_FILE_POINTER)
    return MapLastError(ERR_SEEK);
  // Closed before the reopen, because this handle's own share mode could make the second open
  // fail.
  if (!CloseHandle(record->file))
    return MapLastError(ERR_CLOSE);
  record->file = OpenExistingFile(record, record->access);
  bool fell_back = false;
  if (record->file == INVALID_HANDLE_VALUE) {
    record->access = GENERIC_READ;
    fell_back = true;
    record->file = OpenExistingFile(record, record->access);
    if (record->file == INVALID_HANDLE_VALUE) {
      int32_t code = MapLastError(ERR_OPEN);
      // HasFile is false from here on, so later calls fail with their own codes and a close
      // succeeds.
      record->file = nullptr; // nothing left to read, write or close
      return code;
    }
  }
  if (SetFilePointer(record->file, static_cast<LONG>(position), nullptr, FILE_BEGIN) ==
      INVALID_SET_FILE_POINTER)
    return MapLastError(ERR_SEEK);
  // After a fallback the file can still be read at its old position, but this write fails.
  return fell_back ? ERR_WRITE : 0;
}

} // namespace

int32_t LocalCreate(IoFilePtr record, const WCHAR *name, int32_t flags) {
  CreateDisposition how = FromCreateFlags(flags);
  // A created file has its access at once and its name is not kept, so TakeWriteAccess could not
  // reopen it.
  record->reopen_pending = 0;
  record->file = CreateFileW(name, how.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             how.disposition, how.attributes, nullptr);
  // The code is worked out before the record's release can change the last error.
  if (record->file == INVALID_HANDLE_VALUE)
    return MapLastError(ERR_CREATE);
  return record.release()->self;
}

int32_t LocalOpen(IoFilePtr record, const WCHAR *name) {
  if (WcsNICmp(name, kFileScheme, kFileSchemeLength) == 0)
    name += kFileSchemeLength;
  try {
    record->name = name;
  } catch (const std::bad_alloc &) {
    return ERR_OPEN;
  }
  // The full rights stay in record->access, where TakeWriteAccess finds them.
  DWORD access = record->reopen_pending != 0 ? GENERIC_READ : record->access;
  record->file = OpenExistingFile(record.get(), access);
  if (record->file == INVALID_HANDLE_VALUE)
    return ERR_OPEN;
  return record.release()->self;
}

int32_t LocalClose(IoFile *record) {
  // A failed close keeps the file in the record, which still owns it.
  if (HasFile(record) && !CloseHandle(record->file))
    return MapLastError(ERR_CLOSE);
  record->file = nullptr;
  return 0;
}

int32_t LocalWrite(IoFile *record, const void *bytes, int32_t count) {
  if (!HasFile(record))
    return ERR_WRITE;
  if (record->reopen_pending != 0) {
    int32_t taken = TakeWriteAccess(record);
    if (taken != 0)
      return taken;
  }
  DWORD written = 0;
  if (WriteFile(record->file, bytes, static_cast<DWORD>(count), &written, nullptr)) {
    if (written != static_cast<DWORD>(count))
      return ERR_DISK_FULL;
    // Cleared only after a complete write; until then the next write reopens the file again.
    record->reopen_pending = 0;
    return 0;
  }
  // Tested here because MapLastError has no entry for a full disk and would give ERR_WRITE.
  if (GetLastError() == ERROR_DISK_FULL)
    return ERR_DISK_FULL;
  return MapLastError(ERR_WRITE);
}

int32_t LocalRead(IoFile *record, void *buffer, int32_t count) {
  if (!HasFile(record))
    return ERR_READ;
  DWORD read = 0;
  if (!ReadFile(record->file, buffer, static_cast<DWORD>(count), &read, nullptr))
    return MapLastError(ERR_READ);
  // At the end of the file this is 0, which is not an error.
  return static_cast<int32_t>(read);
}

int32_t LocalSeek(IoFile *record, int32_t offset, int32_t origin) {
  if (!HasFile(record))
    return ERR_SEEK;
  DWORD position = SetFilePointer(record->file, offset, nullptr, static_cast<DWORD>(origin));
  if (position == INVALID_SET_FILE_POINTER)
    return MapLastError(ERR_SEEK);
  // Positions at 2 GiB or beyond cannot be told apart from error codes.
  if (position > static_cast<DWORD>(INT32_MAX))
    return ERR_SEEK;
  return static_cast<int32_t>(position);
}

int32_t LocalRemove(const WCHAR *name) {
  if (!DeleteFileW(name))
    return MapLastError(ERR_DELETE);
  return 0;
}
