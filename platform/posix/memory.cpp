// Local and global memory blocks. Nothing moves here, so a movable block's
// handle is its address, and locking only hands that address back. Blocks
// come from the C++ runtime's operator new, so that a program which
// replaces it (a test that makes allocations fail) sees these as well.
#include "internal.h"

#include <cstring>
#include <new>

namespace {

void *Allocate(UINT flags, SIZE_T bytes, UINT zero_flag) {
  SIZE_T size = bytes == 0 ? 1 : bytes;
  void *block = ::operator new(size, std::nothrow);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & zero_flag) != 0)
    std::memset(block, 0, size);
  return block;
}

void Release(void *block) { ::operator delete(block); }

} // namespace

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) { return Allocate(flags, bytes, LMEM_ZEROINIT); }

HLOCAL WINAPI LocalFree(HLOCAL block) {
  Release(block);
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
  Release(block);
  return nullptr;
}
