// Rows held packed in memory (raster/raster.h's order), read as a page.
#pragma once

#include "raster/raster.h"

#include <cstring>

namespace ruzivoz_python {

class PackedRows : public calstool::RowSource {
public:
  // height rows of RowBytes(width) bytes each, one after another; rows must
  // outlive the source.
  PackedRows(const uint8_t *rows, uint32_t width, uint32_t height)
      : rows_(rows), width_(width), height_(height) {}

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  void ReadRow(uint8_t *row) override {
    const std::size_t bytes = calstool::RowBytes(width_);
    std::memcpy(row, rows_ + next_ * bytes, bytes);
    calstool::ClearPadding(row, width_);
    ++next_;
  }

private:
  const uint8_t *rows_;
  uint32_t width_;
  uint32_t height_;
  uint32_t next_ = 0;
};

} // namespace ruzivoz_python
