// Turning a page by quarter turns, reading its source once. The source's
// rows are first laid down in the order the turned rows need them: as
// columns, in bands of rows, for a quarter turn; bottom row first and
// mirrored, for a half turn.
// They lie in memory when they fit half the budget, else in a scratch file
// (raster/scratch_file.h). The turned rows are then read back a group at a
// time. Memory stays near the budget however large the page, and the cost
// is one pass over the source plus one over the stored bytes.
#pragma once

#include "raster/page_store.h"
#include "raster/raster.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace calstool {

constexpr std::size_t kTurnBudget = 16 * 1024 * 1024;

class TurnedSource : public RowSource {
public:
  // source turned counter-clockwise by degrees_ccw (0, 90, 180 or 270);
  // budget is the memory the turn may hold, in bytes.
  TurnedSource(RowSource &source, int degrees_ccw, std::size_t budget = kTurnBudget);

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  // The first call reads the whole source. Throws what the source throws,
  // and ToolError when the scratch file fails.
  void ReadRow(uint8_t *row) override;

private:
  void StoreColumns();
  void StoreReversedRows();
  void LoadColumnGroup(uint32_t first_row);
  void LoadRowGroup(uint32_t first_row);

  RowSource &source_;
  int degrees_;
  std::size_t half_budget_;
  uint32_t width_;
  uint32_t height_;
  std::size_t row_bytes_;
  std::unique_ptr<PageStore> store_; // null until the source is read
  // Quarter turns: the source lies in bands of band_rows_ rows (a multiple
  // of 8), band after band; a band holds each source column in turn, as
  // segment_ bytes (band_rows_ / 8).
  uint32_t band_rows_ = 0;
  std::size_t segment_ = 0;
  uint32_t band_count_ = 0;
  std::vector<uint8_t> group_; // turned rows group_first_ .. + group_rows_ - 1
  uint32_t group_first_ = 0;
  uint32_t group_rows_ = 0; // 0 before the first group
  uint32_t next_row_ = 0;
};

// Helpers of the turn, exposed for their tests.
// Transposes an 8 x 8 block of bits: byte k holds row k, most significant
// bit first; the result's byte m holds column m.
uint64_t TransposeBits8x8(uint64_t block);
// Mirrors a row left to right.
void MirrorRow(const uint8_t *in, uint8_t *out, uint32_t width);

} // namespace calstool
