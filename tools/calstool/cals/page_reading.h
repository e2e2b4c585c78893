// A CALS page as info shows it and convert writes it: what the driver
// reports, with the density and the layout that the header gives.
#pragma once

#include "cals/cals_reader.h"
#include "cals/header_layout.h"
#include "cals/header_reader.h"

#include <optional>

namespace calstool {

constexpr int32_t kDefaultDensity = 300;

// How a page's header is read: what info, convert and check share.
struct PageReadOptions {
  // The one orientation rule tried for every page; none to detect it per
  // file (--orientation-rule).
  std::optional<OrientationRule> orientation_rule;
};

struct PageReading {
  // The driver's width, height, rotation and compression; the layout and
  // the resolution from the header (300 dpi when it has no density).
  PageAttributes attributes;
  CalsHeader header; // its findings include those about the layout
  HeaderLayout layout;
};

// Reads reader's header and puts what it says into the attributes, as
// options say. Throws ToolError.
PageReading ReadPage(const Driver &driver, const CalsReader &reader,
                     const PageReadOptions &options);

// ReadPage for a page to be converted: a page whose header the driver reads
// otherwise than it reads as text (its size or rotation) is refused with
// that finding. Throws ToolError.
PageReading ReadPageToConvert(const Driver &driver, const CalsReader &reader,
                              const PageReadOptions &options);

} // namespace calstool
