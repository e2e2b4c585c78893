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
  // Reversed, the padding bits would come first: each byte takes the rest
  // of its bits from the next reversed byte.
  unsigned shift = static_cast<unsigned>(bytes * 8 - width);
  if (shift == 0) {
    for (std::size_t i = 0; i < bytes; ++i)
      out[i] = kReversedBytes[in[bytes - 1 - i]];
    return;
  }
  for (std::size_t i = 0; i + 1 < bytes; ++i)
    out[i] = static_cast<uint8_t>((kReversedBytes[in[bytes - 1 - i]] << shift) |
                                  (kReversedBytes[in[bytes - 2 - i]] >> (8 - shift)));
  out[bytes - 1] = static_cast<uint8_t>(kReversedBytes[in[0]] << shift);
}

TurnedSource::TurnedSource(RowSource &source, int degrees_ccw, std::size_t budget)
    : source_(source), degrees_(degrees_ccw), half_budget_(budget / 2) {
  if (degrees_ != 0 && degrees_ != 90 && degrees_ != 180 && degrees_ != 270)
    throw ToolError("rotation", "a turn must be 0, 90, 180 or 270 degrees");
  bool quarter = degrees_ == 90 || degrees_ == 270;
  width_ = quarter ? source.height() : source.width();
  height_ = quarter ? source.width() : source.height();
  row_bytes_ = RowBytes(width_);
}

void TurnedSource::ReadRow(uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError("rotation", "read past the last row");
  if (degrees_ == 0) {
    source_.ReadRow(row);
    ++next_row_;
    return;
  }
  if (row_bytes_ == 0) { // rows of no pixels: nothing to turn
    ++next_row_;
    return;
  }
  if (store_ == nullptr) {
    if (degrees_ == 180)
      StoreReversedRows();
    else
      StoreColumns();
  }
  if (group_rows_ == 0 || next_row_ < group_first_ || next_row_ >= group_first_ + group_rows_) {
    if (degrees_ == 180)
      LoadRowGroup(next_row_);
    else
      LoadColumnGroup(next_row_);
  }
  std::memcpy(row, group_.data() + (next_row_ - group_first_) * row_bytes_, row_bytes_);
  ++next_row_;
}

// Lays the source down as columns, a band of rows at a time: eight source
// rows are read at once and cut into 8 x 8 blocks of bits, whose
// transposes are the columns' next bytes. A page whose columns fit half
// the budget is one band, held in memory.
void TurnedSource::StoreColumns() {
  uint32_t source_width = source_.width();
  uint32_t source_height = source_.height();
  std::size_t source_bytes = RowBytes(source_width);
  std::size_t whole_segment = RowBytes(source_height);
  if (uint64_t{source_width} * whole_segment <= half_budget_) {
    segment_ = whole_segment;
  } else {
    std::size_t rows_room = 8 * source_bytes;
    std::size_t room = half_budget_ > rows_room ? half_budget_ - rows_room : 0;
    segment_ = std::min(whole_segment, std::max<std::size_t>(1, room / source_width));
  }
  band_rows_ = static_cast<uint32_t>(8 * segment_);
  band_count_ = (source_height + band_rows_ - 1) / band_rows_;
  std::size_t band_bytes = source_width * segment_;
  store_ = std::make_unique<PageStore>(uint64_t{band_count_} * band_bytes, half_budget_);

  std::vector<uint8_t> rows(8 * source_bytes);
  std::vector<uint8_t> band(band_bytes);
  for (uint32_t b = 0; b < band_count_; ++b) {
    std::fill(band.begin(), band.end(), 0);
    uint32_t first = b * band_rows_;
    uint32_t last = std::min(source_height, first + band_rows_); // one past
    for (uint32_t y = first; y < last; y += 8) {
      uint32_t group = std::min<uint32_t>(8, last - y);
      std::fill(rows.begin() + static_cast<std::ptrdiff_t>(group * source_bytes), rows.end(), 0);
      for (uint32_t k = 0; k < group; ++k)
        source_.ReadRow(rows.data() + k * source_bytes);
      std::size_t out_byte = (y - first) / 8;
      for (std::size_t j = 0; j < source_bytes; ++j) {
        uint64_t block = 0;
        for (std::size_t k = 0; k < 8; ++k)
          block = (block << 8) | rows[k * source_bytes + j];
        uint64_t columns = TransposeBits8x8(block);
        std::size_t column = j * 8;
        for (int m = 0; m < 8 && column < source_width; ++m, ++column)
          band[column * segment_ + out_byte] = static_cast<uint8_t>(columns >> (56 - 8 * m));
      }
    }
    store_->Write(uint64_t{b} * band_bytes, band.data(), band.size());
  }
}

// Turned rows from first_row on, as many as half the budget holds: each is
// a source column (90: the last column first; 270: the first), gathered
// from every band and, for 270, mirrored so that it runs bottom to top.
void TurnedSource::LoadColumnGroup(uint32_t first_row) {
  uint32_t source_width = source_.width();
  std::size_t per_row = row_bytes_ + segment_;
  uint32_t most = static_cast<uint32_t>(std::min<std::size_t>(
      height_ - first_row, std::max<std::size_t>(1, half_budget_ / per_row)));
  group_first_ = first_row;
  group_rows_ = most;
  group_.assign(static_cast<std::size_t>(most) * row_bytes_, 0);
  uint32_t first_column = degrees_ == 90 ? source_width - first_row - most : first_row;
  std::vector<uint8_t> span(most * segment_);
  std::size_t band_bytes = source_width * segment_;
  for (uint32_t b = 0; b < band_count_; ++b) {
    store_->Read(uint64_t{b} * band_bytes + first_column * segment_, span.data(), span.size());
    std::size_t out_byte = b * segment_;
    std::size_t count = std::min(segment_, row_bytes_ - out_byte);
    for (uint32_t i = 0; i < most; ++i) {
      uint32_t row = first_row + i;
      uint32_t column = degrees_ == 90 ? source_width - 1 - row : row;
      std::memcpy(group_.data() + i * row_bytes_ + out_byte,
                  span.data() + (column - first_column) * segment_, count);
    }
  }
  if (degrees_ == 270) {
    std::vector<uint8_t> mirrored(row_bytes_);
    for (uint32_t i = 0; i < most; ++i) {
      uint8_t *row = group_.data() + i * row_bytes_;
      MirrorRow(row, mirrored.data(), width_);
      std::memcpy(row, mirrored.data(), row_bytes_);
    }
  }
}

// Lays the source's rows down bottom row first, each mirrored, half the
// budget at a time, so that the turned rows are read back in order.
void TurnedSource::StoreReversedRows() {
  store_ = std::make_unique<PageStore>(uint64_t{height_} * row_bytes_, half_budget_);
  uint32_t chunk_rows = static_cast<uint32_t>(
      std::min<std::size_t>(height_, std::max<std::size_t>(1, half_budget_ / row_bytes_)));
  std::vector<uint8_t> row(row_bytes_);
  std::vector<uint8_t> chunk(chunk_rows * row_bytes_);
  for (uint32_t y = 0; y < height_; y += chunk_rows) {
    uint32_t count = std::min(chunk_rows, height_ - y);
    for (uint32_t k = 0; k < count; ++k) {
      source_.ReadRow(row.data());
      MirrorRow(row.data(), chunk.data() + (count - 1 - k) * row_bytes_, width_);
    }
    store_->Write(uint64_t{height_ - y - count} * row_bytes_, chunk.data(), count * row_bytes_);
  }
}

// Turned rows from first_row on, as many as half the budget holds.
void TurnedSource::LoadRowGroup(uint32_t first_row) {
  uint32_t most = static_cast<uint32_t>(std::min<std::size_t>(
      height_ - first_row, std::max<std::size_t>(1, half_budget_ / row_bytes_)));
  group_first_ = first_row;
  group_rows_ = most;
  group_.resize(static_cast<std::size_t>(most) * row_bytes_);
  store_->Read(uint64_t{first_row} * row_bytes_, group_.data(), group_.size());
}

} // namespace calstool
