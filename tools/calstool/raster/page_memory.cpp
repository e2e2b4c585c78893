#include "raster/page_memory.h"

#include <cstdlib> // says whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace calstool {

// A fixed threshold also stops glibc from moving it (and its trim
// threshold) as buffers come and go.
void ReturnPageBuffersToSystem() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPageBufferBytes));
#endif
}

} // namespace calstool
