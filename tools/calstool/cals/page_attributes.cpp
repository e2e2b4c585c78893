/*
 * Rounds a fractional resolution to whole dots per inch in 64-bit integers.
 */
#include "cals/page_attributes.h"

namespace calstool {

int32_t DotsPerInch(const Resolution &resolution) {
  if (resolution.numerator <= 0 || resolution.denominator <= 0)
    return 0;
  int64_t numerator = resolution.numerator;
  int64_t denominator = resolution.denominator;
  // Halves round up: 601/2 gives 1204 / 4 = 301.
  return static_cast<int32_t>((2 * numerator + denominator) / (2 * denominator));
}

} // namespace calstool
