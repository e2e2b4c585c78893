#include "formats/pdf_page_geometry.h"

#include <algorithm>
#include <cmath>

namespace calstool {

PdfPageGeometry GeometryOfPage(uint32_t width, uint32_t height, int32_t dpi, Layout layout) {
  PdfPageGeometry geometry;
  double points_wide = double(width) * 72 / dpi;
  double points_high = double(height) * 72 / dpi;
  double longest = std::max(points_wide, points_high);
  if (longest > kLargestPageUnits)
    geometry.user_unit = static_cast<int>(std::ceil(longest / kLargestPageUnits));
  double raster_wide = points_wide / geometry.user_unit;
  double raster_high = points_high / geometry.user_unit;
  geometry.width = std::max(raster_wide, kSmallestPageUnits);
  geometry.height = std::max(raster_high, kSmallestPageUnits);
  // The layout's turn is counter-clockwise; /Rotate turns clockwise.
  geometry.rotate = (360 - layout.turn) % 360;
  // The box's corner that the turn brings to the top left: its top left
  // unturned, its bottom left turned by 90, and so on round.
  bool at_left = geometry.rotate == 0 || geometry.rotate == 90;
  bool at_bottom = geometry.rotate == 90 || geometry.rotate == 180;
  double left = at_left ? 0 : geometry.width - raster_wide;
  geometry.f = at_bottom ? 0 : geometry.height - raster_high;
  geometry.a = layout.mirrored ? -raster_wide : raster_wide;
  geometry.d = raster_high;
  geometry.e = layout.mirrored ? left + raster_wide : left;
  return geometry;
}

} // namespace calstool
