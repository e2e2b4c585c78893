#include "raster/rotation.h"

#include "driver/tool_error.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace calstool {

namespace {

std::array<uint8_t, 256> MakeReversedBytes() {
  std::array<uint8_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if ((value >> bit) & 1)
        reversed |= 0x80 >> bit;
    table[static_cast<std::size_t>(value)] = static_cast<uint8_t>(reversed);
  }
  return table;
}

const std::array<uint8_t, 256> kReversedBytes = MakeReversedBytes();

} // namespace

uint64_t TransposeBits8x8(uint64_t x) {
  // Three exchanges of ever larger sub-blocks across the diagonal.
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x = x ^ t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x = x ^ t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x = x ^ t ^ (t << 28);
  return x;
}

void MirrorRow(const uint8_t *in, uint8_t *out, uint32_t width) {
  std::size_t bytes = RowBytes(width);
  for (std::size_t i = 0; i < bytes; ++i)
    out[i] = kReversedBytes[in[bytes - 1 - i]];
  // The padding bits came first: shift them back to the end.
  unsigned shift = static_cast<unsigned>(bytes * 8 - width);
  if (shift == 0)
    return;
  for (std::size_t i = 0; i < bytes; ++i) {
    unsigned next = i + 1 < bytes ? out[i + 1] : 0;
    out[i] = static_cast<uint8_t>((out[i] << shift) | (next >> (8 - shift)));
  }
}

TurnedSource::TurnedSource(RowSource &source, int degrees_ccw, std::size_t budget)
    : source_(source), degrees_(degrees_ccw) {
  if (degrees_ != 0 && degrees_ != 90 && degrees_ != 180 && degrees_ != 270)
    throw ToolError("rotation", "a turn must be 0, 90, 180 or 270 degrees");
  bool quarter = degrees_ == 90 || degrees_ == 270;
  width_ = quarter ? source.height() : source.width();
  height_ = quarter ? source.width() : source.height();
  row_bytes_ = RowBytes(width_);
  std::size_t rows = std::max<std::size_t>(1, budget / std::max<std::size_t>(1, row_bytes_));
  band_rows_ = static_cast<uint32_t>(std::min<std::size_t>(rows, height_));
}

void TurnedSource::Restart() {
  next_row_ = 0;
  if (degrees_ == 0) {
    source_.Restart();
    return;
  }
  // A band that starts at the top stays good; any other is reloaded.
  if (band_first_ != 0)
    band_count_ = 0;
}

void TurnedSource::ReadRow(uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError("rotation", "read past the last row");
  if (degrees_ == 0) {
    source_.ReadRow(row);
    ++next_row_;
    return;
  }
  if (band_count_ == 0 || next_row_ < band_first_ || next_row_ >= band_first_ + band_count_)
    LoadBand(next_row_);
  std::memcpy(row, band_.data() + (next_row_ - band_first_) * row_bytes_, row_bytes_);
  ++next_row_;
}

void TurnedSource::LoadBand(uint32_t first_row) {
  if (!source_fresh_)
    source_.Restart();
  source_fresh_ = false;
  band_first_ = first_row;
  band_count_ = std::min(band_rows_, height_ - first_row);
  band_.assign(static_cast<std::size_t>(band_count_) * row_bytes_, 0);
  if (degrees_ == 180)
    LoadReversedRows(first_row);
  else
    LoadColumns(degrees_ == 90 ? source_.width() - first_row - band_count_ : first_row);
}

// Output row r is source row height-1-r mirrored: the band needs source
// rows up to height-1-first_row and no further.
void TurnedSource::LoadReversedRows(uint32_t first_row) {
  std::vector<uint8_t> row(row_bytes_);
  uint32_t last_needed = height_ - 1 - first_row;
  uint32_t first_needed = last_needed + 1 - band_count_;
  for (uint32_t y = 0; y <= last_needed; ++y) {
    source_.ReadRow(row.data());
    if (y < first_needed)
      continue;
    uint32_t out = height_ - 1 - y - first_row;
    MirrorRow(row.data(), band_.data() + static_cast<std::size_t>(out) * row_bytes_, width_);
  }
}

// Fills the band with source columns first_column .. first_column+count-1
// as rows (column c's pixels top to bottom, left to right): eight source
// rows at a time, an 8 x 8 block of bits at a time. A turn by 90 degrees
// takes those rows last column first; a turn by 270 takes each mirrored.
void TurnedSource::LoadColumns(uint32_t first_column) {
  uint32_t source_width = source_.width();
  uint32_t source_height = source_.height();
  std::size_t source_bytes = RowBytes(source_width);
  std::vector<uint8_t> rows(8 * source_bytes);
  std::vector<uint8_t> mirrored(degrees_ == 270 ? row_bytes_ : 0);
  uint32_t last_column = first_column + band_count_ - 1;
  std::size_t first_byte = first_column / 8;
  std::size_t last_byte = last_column / 8;

  for (uint32_t y = 0; y < source_height; y += 8) {
    uint32_t group = std::min<uint32_t>(8, source_height - y);
    std::fill(rows.begin(), rows.end(), 0);
    for (uint32_t k = 0; k < group; ++k)
      source_.ReadRow(rows.data() + k * source_bytes);
    std::size_t out_byte = y / 8;
    for (std::size_t j = first_byte; j <= last_byte; ++j) {
      uint64_t block = 0;
      for (int k = 0; k < 8; ++k)
        block = (block << 8) | rows[static_cast<std::size_t>(k) * source_bytes + j];
      uint64_t columns = TransposeBits8x8(block);
      for (int m = 0; m < 8; ++m) {
        uint32_t column = static_cast<uint32_t>(j * 8) + static_cast<uint32_t>(m);
        if (column < first_column || column > last_column)
          continue;
        uint8_t bits = static_cast<uint8_t>(columns >> (56 - 8 * m));
        // 90: output row (source_width-1-column); 270: output row column.
        uint32_t out_row = degrees_ == 90 ? source_width - 1 - column : column;
        band_[static_cast<std::size_t>(out_row - band_first_) * row_bytes_ + out_byte] = bits;
      }
    }
  }
  if (degrees_ == 270) {
    for (uint32_t r = 0; r < band_count_; ++r) {
      uint8_t *row = band_.data() + static_cast<std::size_t>(r) * row_bytes_;
      MirrorRow(row, mirrored.data(), width_);
      std::memcpy(row, mirrored.data(), row_bytes_);
    }
  }
}

} // namespace calstool
