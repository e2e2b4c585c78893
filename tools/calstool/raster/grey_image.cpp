#include "raster/grey_image.h"

namespace calstool {

// Each pixel of the result is looked up where it comes from in the image:
// (x, y) of the result is (sx, sy) of the mirrored image, and the mirror
// then reads column width - 1 - sx.
GreyImage LaidOut(GreyImage image, const Layout &layout) {
  if (!layout.mirrored && layout.turn == 0)
    return image;
  bool quarter = layout.turn == 90 || layout.turn == 270;
  GreyImage out;
  out.width = quarter ? image.height : image.width;
  out.height = quarter ? image.width : image.height;
  out.pixels.resize(image.pixels.size());
  uint32_t last_x = image.width - 1;
  uint32_t last_y = image.height - 1;
  uint8_t *to = out.pixels.data();
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x) {
      uint32_t sx = x;
      uint32_t sy = y;
      switch (layout.turn) {
      case 90: sx = last_x - y; sy = x; break;
      case 180: sx = last_x - x; sy = last_y - y; break;
      case 270: sx = y; sy = last_y - x; break;
      default: break;
      }
      if (layout.mirrored)
        sx = last_x - sx;
      *to++ = image.row(sy)[sx];
    }
  return out;
}

} // namespace calstool
