// PBM files: the raw form (P4) is written; both the raw and the plain
// (P1) forms are read. PBM keeps 1 for black, as the rows here do.
#pragma once

#include "io/byte_input.h"
#include "io/byte_output.h"
#include "raster/raster.h"

#include <string>

namespace calstool {

class PbmReader : public RowSource {
public:
  // Reads the header; throws ToolError about the input's name, also for a
  // page larger than a CALS page holds or than max_pixels.
  PbmReader(ByteInput &input, uint64_t max_pixels);

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  void ReadRow(uint8_t *row) override;

private:
  int NextByte();
  uint32_t ReadNumber(const char *what);
  int PlainBit();

  ByteInput &input_;
  bool plain_ = false;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t next_row_ = 0;
};

class PbmWriter {
public:
  // Writes the header to output.
  PbmWriter(ByteOutput &output, uint32_t width, uint32_t height);
  void WriteRow(const uint8_t *row);

private:
  ByteOutput &output_;
  std::size_t row_bytes_;
};

} // namespace calstool
