// The branch of the built-in stream functions that forwards a routed
// stream's every call to its stream driver's table. An empty slot answers
// ERR_UNSUPPORTED; results come back unchanged.
#pragma once

#include "iofile.h"
#include "rio_route.h"

#include <cstdint>

// Create and open hand the name whole, and every other argument as received.
// On success the record keeps the driver's handle and the name; on failure
// it is released.
int32_t RoutedCreate(IoFilePtr record, const WCHAR *name, int32_t format, int32_t open_param,
                     const void *base_url, int32_t flags);
int32_t RoutedOpen(IoFilePtr record, const WCHAR *name, int32_t format, int32_t open_param,
                   const void *base_url, int32_t flags);
// Closes through the driver and releases the record whatever the driver
// answers; without a close slot the stream stays open.
int32_t RoutedClose(IoFile *record);
int32_t RoutedWrite(IoFile *record, const void *bytes, int32_t count);
int32_t RoutedRead(IoFile *record, void *buffer, int32_t count);
int32_t RoutedSeek(IoFile *record, int32_t offset, int32_t origin);
int32_t RoutedRemove(const RioEntry *entry, const WCHAR *name, int32_t context);
