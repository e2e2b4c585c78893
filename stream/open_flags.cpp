/*
 * Turns stream flags into arguments for CreateFileW. Access and share each mask their own bits of
 * the open flags, so 0x21 means write access while others may read; creation flags are separate
 * bits that add up.
 */
#include "open_flags.h"

#include "ruzivoz/iofuncs.h"

DWORD AccessFromOpenFlags(int32_t flags) {
  switch (flags & 0x3) {
  case STREAM_ACCESS_READ: return GENERIC_READ;
  case STREAM_ACCESS_WRITE: return GENERIC_WRITE;
  default: return GENERIC_READ | GENERIC_WRITE;
  }
}

DWORD ShareFromOpenFlags(int32_t flags) {
  switch (flags & 0xF0) {
  case STREAM_SHARE_NONE: return 0;
  case STREAM_SHARE_READ: return FILE_SHARE_READ;
  case STREAM_SHARE_WRITE: return FILE_SHARE_WRITE;
  default: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}

CreateDisposition FromCreateFlags(int32_t flags) {
  CreateDisposition result{};
  bool read_only = (flags & STREAM_CREATE_READ_ONLY) != 0;
  result.access = read_only ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  result.attributes = FILE_ATTRIBUTE_NORMAL;
  if (read_only)
    result.attributes |= FILE_ATTRIBUTE_READONLY;
  if ((flags & STREAM_CREATE_HIDDEN) != 0)
    result.attributes |= FILE_ATTRIBUTE_HIDDEN;
  if ((flags & STREAM_CREATE_SYSTEM) != 0)
    result.attributes |= FILE_ATTRIBUTE_SYSTEM;
  // CREATE_NEW fails when the file exists, while CREATE_ALWAYS replaces its contents.
  result.disposition = (flags & STREAM_CREATE_NEW_ONLY) != 0 ? CREATE_NEW : CREATE_ALWAYS;
  return result;
}
