// A small picture of grey levels held whole, such as a thumbnail that must
// be turned: a byte per pixel, 0 black to 255 white, rows top first.
#pragma once

#include "raster/layout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace calstool {

struct GreyImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels; // width * height

  const uint8_t *row(uint32_t y) const {
    return pixels.data() + static_cast<std::size_t>(y) * width;
  }
};

// The image as layout shows it (mirrored left to right first when the
// layout says so, then turned counter-clockwise by its turn), a row at a
// time: row y of the result, into row. The result is image's size with its
// sides swapped for a quarter turn.
void LaidOutRow(const GreyImage &image, const Layout &layout, uint32_t y, uint8_t *row);

} // namespace calstool
