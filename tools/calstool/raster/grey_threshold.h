// Every grey input becomes ink the same way: a level darker than the
// middle between black (0) and white is ink, any other is paper.
#pragma once

#include <cstdint>

namespace calstool {

// level runs from 0 (black) to white.
inline bool IsInkLevel(uint32_t level, uint32_t white) {
  return uint64_t{level} * 2 < uint64_t{white} + 1;
}

} // namespace calstool
