// What the tool knows of a page besides its pixels.
#pragma once

#include "raster/layout.h"

#include <cstdint>

namespace calstool {

struct Resolution {
  int32_t numerator = 300; // dots per inch, as a fraction
  int32_t denominator = 1;
};

struct PageAttributes {
  uint32_t width = 0;  // pixels per row, as stored
  uint32_t height = 0; // rows, as stored
  // Counter-clockwise turn, in degrees, that shows the stored raster
  // upright: 0, 90, 180 or 270.
  int rotation = 0;
  // The whole of how the page lies: the rotation above as a turn, mirrored
  // or not. Conversions that show a page upright follow this.
  Layout layout;
  int32_t compression = 4;
  Resolution resolution;
};

// The whole dots per inch of a resolution, rounded to the nearest; 0 when
// it has no positive value.
int32_t DotsPerInch(const Resolution &resolution);

} // namespace calstool
