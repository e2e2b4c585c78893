// The page layout that a header's rorient record gives. Its first number,
// the pel path p, is the direction of a row's pixels on the upright page;
// the second, the line progression l, says where the following rows lie.
// Directions are in degrees counted counter-clockwise from the positive x
// axis.
//
// Under the relative rule (the driver's own writer follows it with
// "ppp,270") l is counted counter-clockwise from the pel path: l = 270 is
// the page turned by p, l = 90 the same page mirrored. Under the absolute
// rule l is a direction of its own, counted from the x axis. When p is 90
// or 270 and l is 0 or 180, l cannot be relative (rows would run along the
// pixels), so it is read as absolute; otherwise the relative rule holds
// unless a run forces one rule.
#pragma once

#include "cals/header_reader.h"
#include "raster/layout.h"

#include <optional>
#include <vector>

namespace calstool {

enum class OrientationRule { Relative, Absolute };

const char *RuleName(OrientationRule rule);

struct HeaderLayout {
  Layout layout;
  OrientationRule rule = OrientationRule::Relative; // the rule the record was read by
  // False when the record fits no rule (or is missing) and the layout is
  // the driver's rotation alone.
  bool from_header = false;
};

// The layout of a page whose driver-reported rotation is driver_rotation
// and whose header is header; forced, when given, is the only rule tried.
// What a reader should know of the choice (the absolute rule detected, a
// record that fits neither) is added to findings.
HeaderLayout LayoutOfHeader(const CalsHeader &header, int driver_rotation,
                            std::optional<OrientationRule> forced,
                            std::vector<HeaderFinding> &findings);

} // namespace calstool
