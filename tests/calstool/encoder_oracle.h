// The tool's Group 4 encoder against libtiff's on the same rows: the coded
// data must be the same, byte for byte.
#pragma once

#include "codec/g4_encoder.h"
#include "libtiff_g4.h"
#include "raster/raster.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace calstool_test {

// The tool's coded data for height packed rows of width pixels.
inline std::vector<uint8_t> EncodeWithOurs(const std::vector<uint8_t> &rows, uint32_t width,
                                           uint32_t height) {
  std::vector<uint8_t> coded;
  calstool::G4Encoder encoder(
      width, height,
      [&coded](const uint8_t *bytes, std::size_t size) {
        coded.insert(coded.end(), bytes, bytes + size);
      },
      "test");
  for (uint32_t y = 0; y < height; ++y)
    encoder.WriteRow(rows.data() + std::size_t{y} * calstool::RowBytes(width));
  encoder.Finish();
  return coded;
}

// How ours differs from theirs: empty when they are the same.
inline std::string CodedDifference(const std::vector<uint8_t> &ours,
                                   const std::vector<uint8_t> &theirs) {
  if (ours == theirs)
    return std::string();
  auto first = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  return std::to_string(ours.size()) + " bytes against libtiff's " +
         std::to_string(theirs.size()) + ", first unlike at byte " +
         std::to_string(first.first - ours.begin());
}

} // namespace calstool_test
