// Turning a page by quarter turns without holding it whole: the turned
// rows are built a band at a time, and the source is read once per band
// (from its top each time), so memory stays near the band's budget however
// large the page. A page that fits the budget is read once.
#pragma once

#include "raster/raster.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace calstool {

constexpr std::size_t kTurnBudget = 16 * 1024 * 1024;

class TurnedSource : public RowSource {
public:
  // source turned counter-clockwise by degrees_ccw (0, 90, 180 or 270).
  TurnedSource(RowSource &source, int degrees_ccw, std::size_t budget = kTurnBudget);

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  void ReadRow(uint8_t *row) override;
  void Restart() override;

private:
  void LoadBand(uint32_t first_row);
  void LoadReversedRows(uint32_t first_row);
  void LoadColumns(uint32_t first_column);

  RowSource &source_;
  int degrees_;
  uint32_t width_;
  uint32_t height_;
  uint32_t band_rows_;
  std::size_t row_bytes_;
  std::vector<uint8_t> band_;
  uint32_t band_first_ = 0;
  uint32_t band_count_ = 0; // rows of the current band; 0 before the first
  uint32_t next_row_ = 0;
  bool source_fresh_ = true; // no row read from the source since its start
};

// Helpers of the turn, exposed for their tests.
// Transposes an 8 x 8 block of bits: byte k holds row k, most significant
// bit first; the result's byte m holds column m.
uint64_t TransposeBits8x8(uint64_t block);
// Mirrors a row left to right.
void MirrorRow(const uint8_t *in, uint8_t *out, uint32_t width);

} // namespace calstool
