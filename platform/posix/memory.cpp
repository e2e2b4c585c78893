// Local and global memory blocks. Nothing moves here, so a movable block's
// handle is its address, and locking only hands that address back.
#include "internal.h"

#include <cstdlib>

namespace {

void *Allocate(UINT flags, SIZE_T bytes, UINT zero_flag) {
  SIZE_T size = bytes == 0 ? 1 : bytes;
  void *block = (flags & zero_flag) != 0 ? std::calloc(1, size) : std::malloc(size);
  if (block == nullptr)
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

} // namespace

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes, LMEM_ZEROINIT); }

HLOCAL WINAPI LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  return Allocate(flags, bytes, GMEM_ZEROINIT);
}

LPVOID WINAPI GlobalLock(HGLOBAL block) {
  if (block == nullptr)
    SetLastError(ERROR_INVALID_HANDLE);
  return block;
}

BOOL WINAPI GlobalUnlock(HGLOBAL) {
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID address) { return const_cast<void *>(address); }

HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
  std::free(block);
  return nullptr;
}
