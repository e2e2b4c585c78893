#include "raster/grey_image.h"

namespace calstool {

// Each pixel of the result is looked up where it comes from: (x, y) of the
// result is (sx, sy) of the mirrored image, and the mirror then reads
// column width - 1 - sx.
void LaidOutRow(const GreyImage &image, const Layout &layout, uint32_t y, uint8_t *row) {
  bool quarter = layout.turn == 90 || layout.turn == 270;
  uint32_t width = quarter ? image.height : image.width;
  uint32_t last_x = image.width - 1;
  uint32_t last_y = image.height - 1;
  for (uint32_t x = 0; x < width; ++x) {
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
    row[x] = image.row(sy)[sx];
  }
}

} // namespace calstool
