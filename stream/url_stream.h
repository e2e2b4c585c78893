// The URL branch of the built-in stream functions: http:, https: and ftp:
// names, alone or relative to a base URL, read through WinINet. WinINet is
// loaded per stream, and only for a name that may be a URL or when a base
// URL is given; local files never load it. A URL stream can be read and
// positioned but never written. Positioning uses WinINet's file pointer,
// except for ftp:, where it is emulated by reading.
#pragma once

#include "iofile.h"

#include <cstdint>

// Tries to open name (resolved against base_url when that is not empty) as
// a URL into a record that holds its access and share. True when the record
// is now a URL stream. False when the caller goes on with the local branch
// under the name it received; the record may then keep WinINet, which
// IoFileFree releases.
bool UrlOpen(IoFile *record, const WCHAR *name, const WCHAR *base_url);

inline bool IsUrlStream(const IoFile *record) { return record->url_stream; }

// Bytes delivered, 0 at the end of the resource, -1 on failure.
int32_t UrlRead(IoFile *record, void *buffer, int32_t count);
// The new position, or -1 on failure.
int32_t UrlSeek(IoFile *record, int32_t offset, int32_t origin);
// Always ERR_ACCESS: nothing is written to a URL.
int32_t UrlWrite(IoFile *record);

// Closes the record's URL and root handles and releases its reference to
// WinINet; IoFileFree calls it.
void ReleaseWinInet(IoFile *record);
