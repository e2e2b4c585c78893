// The order people number their sheets in: sheet-2 before sheet-10.
#pragma once

#include <string_view>

namespace calstool {

// Whether name a comes before b when each run of digits counts as its
// number (leading zeros aside) and everything else as its bytes. Names
// that tie so ("a01", "a1") keep their byte order, so that the order is
// total and the same on every run.
bool NaturallyBefore(std::string_view a, std::string_view b);

} // namespace calstool
