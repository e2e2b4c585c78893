// The process-wide table that turns stream handles into records. A handle
// that was never issued, or whose stream was closed, finds nothing.
#pragma once

#include <cstdint>

struct IoFile;

// Registers a record; returns its positive handle, or 0 when the table can
// take no more.
int32_t RegisterStream(IoFile *record);
// The record of a live handle, or null.
IoFile *LookupStream(int32_t handle);
// Forgets a handle; later lookups of it find nothing.
void UnregisterStream(int32_t handle);
