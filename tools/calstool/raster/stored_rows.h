// A page whose rows are handed over (pushed) by a decoder that cannot be
// read from a row at a time, kept so that a reader can take them back
// (pull) as a RowSource: in memory when they fit the budget, else in a
// scratch file (raster/page_store.h).
#pragma once

#include "raster/page_store.h"
#include "raster/raster.h"

#include <cstddef>
#include <cstdint>

namespace calstool {

class StoredRows : public RowSource {
public:
  // Room for height rows of width pixels. Throws ToolError when a scratch
  // file is needed and cannot be made.
  StoredRows(uint32_t width, uint32_t height, std::size_t memory_budget);

  // Keeps the next row; at most height of them.
  void Keep(const uint8_t *row);
  // True once every row is kept.
  bool complete() const { return kept_ == height_; }

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  // The kept rows in order. Throws ToolError past the last kept row.
  void ReadRow(uint8_t *row) override;

private:
  uint32_t width_;
  uint32_t height_;
  std::size_t row_bytes_;
  PageStore store_;
  uint32_t kept_ = 0;
  uint32_t next_ = 0;
};

} // namespace calstool
