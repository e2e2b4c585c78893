// Where a stored raster lies on a PDF page so that a viewer shows it
// upright at its true size: the page's box, its /UserUnit, its /Rotate and
// the matrix that places the image.
#pragma once

#include "raster/layout.h"

#include <cstdint>

namespace calstool {

// A PDF page is at most 14400 units (200 inches of 72 points) on a side,
// and at least 3. A unit is never less than a point (a /UserUnit below 1
// is not allowed), so a sheet of less than 3 points on a side cannot fill
// its page.
constexpr double kLargestPageUnits = 14400;
constexpr double kSmallestPageUnits = 3;

struct PdfPageGeometry {
  // The MediaBox's width and height, in units of user_unit points: the
  // stored raster's, or 3 for a side shorter than that.
  double width = 0;
  double height = 0;
  // Points per unit: 1, or the smallest whole number that brings a sheet
  // of more than 200 inches within kLargestPageUnits.
  int user_unit = 1;
  // The page's /Rotate: the turn that shows the page upright, clockwise as
  // PDF counts it.
  int rotate = 0;
  // The image matrix [a 0 0 d e f], mapping the image's unit square onto
  // the raster's place in the box: a is negative (and e the raster's right
  // edge) when the rows are mirrored left to right. The raster fills the
  // box, or, on a box made larger, lies at its true size in the corner
  // that is the top left of the page as shown; the rest is white.
  double a = 0;
  double d = 0;
  double e = 0;
  double f = 0;
};

// The geometry of a page of width x height stored pixels at dpi dots per
// inch (1 or more) shown as layout says.
PdfPageGeometry GeometryOfPage(uint32_t width, uint32_t height, int32_t dpi, Layout layout);

} // namespace calstool
