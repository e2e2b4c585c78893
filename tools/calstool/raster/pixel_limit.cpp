/*
 * Multiplies a page's sides and throws when the product exceeds the limit.
 */
#include "raster/pixel_limit.h"

#include "driver/tool_error.h"

namespace calstool {

void CheckPixelLimit(uint64_t width, uint64_t height, uint64_t max_pixels,
                     const std::string &subject) {
  // Both sides are below 2^32, so the product fits.
  uint64_t pixels = width * height;
  // The limit itself passes: 50,000 x 40,000 is exactly the default 2,000,000,000, and one pixel
  // more is refused.
  if (pixels <= max_pixels)
    return;
  throw ToolError(subject, "the page is " + std::to_string(width) + " x " +
                               std::to_string(height) + " = " + std::to_string(pixels) +
                               " pixels, over the limit of " + std::to_string(max_pixels) +
                               " (give --max-pixels=N to allow more)");
}

} // namespace calstool
