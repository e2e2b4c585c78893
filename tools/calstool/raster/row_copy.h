// Moving a page row by row from a source to a writer.
#pragma once

#include "raster/raster.h"

#include <functional>
#include <vector>

namespace calstool {

// Reads every row of source, top first, and hands each to write_row.
inline void CopyRows(RowSource &source, const std::function<void(const uint8_t *)> &write_row) {
  std::vector<uint8_t> row(RowBytes(source.width()));
  for (uint32_t y = 0; y < source.height(); ++y) {
    source.ReadRow(row.data());
    write_row(row.data());
  }
}

} // namespace calstool
