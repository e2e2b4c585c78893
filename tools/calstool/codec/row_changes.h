// The changing elements of a packed row: where its colour changes, left
// to right, found a 64-bit word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace calstool {

// The ends a row of changes carries after its last change: the width this
// many times, so that a search for a change of either colour past any
// pixel of the row ends inside the array.
constexpr std::size_t kChangeEnds = 3;

// Fills changes with the pixels of row (width pixels, packed, 1 black)
// whose colour differs from the pixel before them, the row's start counting
// as white: even entries start a black run, odd ones a white run. The
// kChangeEnds entries after them are the width. Bits past the width are
// ignored. changes grows as the row needs, never past width + kChangeEnds
// entries; returns the number of changes.
std::size_t FindChanges(const uint8_t *row, uint32_t width, std::vector<uint32_t> &changes);

} // namespace calstool
