// The record behind every built-in stream, and its allocation.
#pragma once

#include "win32.h"
#include "wininet.h"

struct RioEntry;

#include <cstdint>
#include <memory>

struct IoFile {
  // The stream driver that serves a routed stream, and the handle its
  // create or open returned; null for the built-in kinds.
  RioEntry *driver = nullptr;
  int32_t driver_handle = 0;
  // The local file, or null when the stream holds none.
  HANDLE file = nullptr;
  // WinINet's root handle, opened offline (served from its cache only).
  HINTERNET inet = nullptr;
  // The URL handle, reading the resource; null once a reopen failed.
  HINTERNET url = nullptr;
  // This stream's own reference to the WinINet library. A stream that
  // tried WinINet and went on as a local file keeps it until its close.
  HMODULE wininet = nullptr;
  // WinINet's read and positioning procedures, looked up once per stream.
  InternetReadFileFn read_fn = nullptr;
  InternetSetFilePointerFn set_pointer_fn = nullptr;
  // Set when the stream was opened through WinINet; fixed from then on.
  bool url_stream = false;
  // 1 when positioning is emulated by reading (ftp:); then emu_position is
  // the bytes read through the current URL handle and emu_size the size of
  // the resource, 0 until it has been learnt.
  int32_t emulate_seek = 0;
  int32_t emu_position = 0;
  int32_t emu_size = 0;
  // 1 while a file opened for writing is still held with read access only;
  // the first write takes write access.
  int32_t reopen_pending = 0;
  // The local path the stream was opened by ("file://" removed), or the
  // combined URL of a URL stream, or the name a routed stream was made by,
  // held whole; empty for a file made by create.
  WString name;
  // Access rights asked for at open (GENERIC_READ and/or GENERIC_WRITE).
  DWORD access = 0;
  // Share mode computed at open.
  DWORD share = 0;
  // The handle this record was registered under, 0 until then.
  int32_t self = 0;
};

// Releases a record: its registration, its WinINet handles and library
// reference, and whatever else it holds besides the local file, which its
// callers have closed.
void IoFileFree(IoFile *record);

struct IoFileDeleter {
  void operator()(IoFile *record) const { IoFileFree(record); }
};
using IoFilePtr = std::unique_ptr<IoFile, IoFileDeleter>;

// A zero-filled record from local memory, or null with the platform's
// last error set.
IoFilePtr NewIoFile();
