// A page's rows mirrored left to right as they are read.
#pragma once

#include "raster/raster.h"
#include "raster/rotation.h"

#include <vector>

namespace calstool {

class MirroredSource : public RowSource {
public:
  explicit MirroredSource(RowSource &source)
      : source_(source), row_(RowBytes(source.width())) {}

  uint32_t width() const override { return source_.width(); }
  uint32_t height() const override { return source_.height(); }
  void ReadRow(uint8_t *row) override {
    source_.ReadRow(row_.data());
    MirrorRow(row_.data(), row, source_.width());
  }

private:
  RowSource &source_;
  std::vector<uint8_t> row_;
};

} // namespace calstool
