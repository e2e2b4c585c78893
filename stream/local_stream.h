// The local-file branch of the built-in stream functions. Reads, writes and
// seeks go straight to the platform; nothing is buffered here.
#pragma once

#include "iofile.h"

#include <cstdint>

// Creates name (used unchanged) as the creation flags say; returns the
// record's handle or a negative code. The record is released on failure.
int32_t LocalCreate(IoFilePtr record, const WCHAR *name, int32_t flags);
// Opens an existing file under name, "file://" removed; the record already
// holds access and share. Returns the handle, or ERR_OPEN.
int32_t LocalOpen(IoFilePtr record, const WCHAR *name);
// Closes the file; on success the caller releases the record.
int32_t LocalClose(IoFile *record);
int32_t LocalWrite(IoFile *record, const void *bytes, int32_t count);
int32_t LocalRead(IoFile *record, void *buffer, int32_t count);
int32_t LocalSeek(IoFile *record, int32_t offset, int32_t origin);
int32_t LocalRemove(const WCHAR *name);
