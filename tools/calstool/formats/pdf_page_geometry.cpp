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
  geometry.width = points_wide / geometry.user_unit;
  geometry.height = points_high / geometry.user_unit;
  // The layout's turn is counter-clockwise; /Rotate turns clockwise.
  geometry.rotate = (360 - layout.turn) % 360;
  geometry.a = layout.mirrored ? -geometry.width : geometry.width;
  geometry.d = geometry.height;
  geometry.e = layout.mirrored ? geometry.width : 0;
  return geometry;
}

} // namespace calstool
