/*
 * Refuses a page by the size it claims, checking the CALS side limit first and the pixel cap
 * second.
 */
#include "formats/input_page_size.h"

#include "driver/tool_error.h"
#include "raster/pixel_limit.h"

namespace calstool {

void CheckInputPageSize(const char *format, uint32_t width, uint32_t height, uint64_t max_pixels,
                        const std::string &subject) {
  // A side of exactly 999999 passes; 1000000 is refused, even if the other side is 1.
  if (width > kLargestCalsSide || height > kLargestCalsSide)
    throw ToolError(subject, std::string("the ") + format + " page is " + std::to_string(width) +
                                 " x " + std::to_string(height) +
                                 " pixels, larger than a CALS page holds (at most " +
                                 std::to_string(kLargestCalsSide) + " on a side)");
  CheckPixelLimit(width, height, max_pixels, subject);
}

} // namespace calstool
