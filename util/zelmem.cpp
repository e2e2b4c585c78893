/*
 * Allocates fixed global memory, zeroed on request, and frees it, ignoring null.
 */
#include "zelmem.h"

#include "win32.h"

void *AllocGlobalBlock(std::size_t size, bool zero_fill) {
  return GlobalAlloc(zero_fill ? GPTR : GMEM_FIXED, size);
}

void FreeGlobalBlock(void *block) {
  if (block != nullptr)
    GlobalFree(block);
}
