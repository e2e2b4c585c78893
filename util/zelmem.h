// Fixed global memory blocks: the document transfer buffer and the version
// resource block.
#pragma once

#include <cstddef>

// A fixed block of size bytes, zero-filled when asked; null when the memory
// cannot be had.
void *AllocGlobalBlock(std::size_t size, bool zero_fill);
// Returns a block to global memory; null is ignored.
void FreeGlobalBlock(void *block);
