/*
 * Makes and releases stream records. They are built in LocalAlloc memory, so the destructor is run
 * by hand before LocalFree.
 */
#include "iofile.h"

#include "handle_table.h"
#include "url_stream.h"

#include <new>

IoFilePtr NewIoFile() {
  void *memory = LocalAlloc(LMEM_ZEROINIT, sizeof(IoFile));
  if (memory == nullptr)
    return nullptr;
  IoFilePtr record(new (memory) IoFile());
  record->self = RegisterStream(record.get());
  if (record->self == 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  return record;
}

void IoFileFree(IoFile *record) {
  if (record == nullptr)
    return;
  // Unregistered first, so no new lookup finds a record being torn down.
  if (record->self != 0)
    UnregisterStream(record->self);
  ReleaseWinInet(record);
  record->~IoFile();
  LocalFree(record);
}
