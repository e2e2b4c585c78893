// Packed rows (raster/raster.h: a bit a pixel, most significant first, 1
// for ink) spread to a byte a pixel, as numpy's bool arrays hold them.
#pragma once

#include <cstdint>

namespace ruzivoz_python {

// The width pixels of packed as bytes of 0 or 1 in out.
void UnpackRow(const uint8_t *packed, uint32_t width, uint8_t *out);

} // namespace ruzivoz_python
