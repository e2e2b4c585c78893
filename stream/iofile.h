// The record behind every built-in stream, and its allocation.
#pragma once

#include "win32.h"

#include <cstdint>
#include <memory>

struct IoFile {
  // The local file, or null when the stream holds none.
  HANDLE file = nullptr;
  // 1 while a file opened for writing is still held with read access only;
  // the first write takes write access.
  int32_t reopen_pending = 0;
  // The local path the stream was opened by ("file://" removed), held whole;
  // empty for a file made by create.
  WString name;
  // Access rights asked for at open (GENERIC_READ and/or GENERIC_WRITE).
  DWORD access = 0;
  // Share mode computed at open.
  DWORD share = 0;
  // The handle this record was registered under, 0 until then.
  int32_t self = 0;
};

// Releases a record: its registration and whatever it still holds besides
// the local file, which its callers have closed.
void IoFileFree(IoFile *record);

struct IoFileDeleter {
  void operator()(IoFile *record) const { IoFileFree(record); }
};
using IoFilePtr = std::unique_ptr<IoFile, IoFileDeleter>;

// A zero-filled record from local memory, or null with the platform's
// last error set.
IoFilePtr NewIoFile();
