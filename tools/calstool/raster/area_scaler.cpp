#include "raster/area_scaler.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace calstool {

namespace {

constexpr std::array<uint8_t, 256> MakeBitCounts() {
  std::array<uint8_t, 256> counts{};
  for (int byte = 0; byte < 256; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      counts[byte] += (byte >> bit) & 1;
  return counts;
}

constexpr std::array<uint8_t, 256> kBitCounts = MakeBitCounts();

// The ink pixels of a packed row from pixel first to end - 1: the bytes
// between are counted whole, the two ends through masks.
uint32_t InkBetween(const uint8_t *row, uint32_t first, uint32_t end) {
  if (first >= end)
    return 0;
  uint32_t first_byte = first / 8;
  uint32_t last_byte = (end - 1) / 8;
  auto head = static_cast<uint8_t>(0xFF >> (first % 8));
  auto tail = static_cast<uint8_t>(0xFF << (7 - (end - 1) % 8));
  if (first_byte == last_byte)
    return kBitCounts[row[first_byte] & head & tail];
  uint32_t ink = kBitCounts[row[first_byte] & head] + kBitCounts[row[last_byte] & tail];
  for (uint32_t at = first_byte + 1; at < last_byte; ++at)
    ink += kBitCounts[row[at]];
  return ink;
}

uint32_t InkAt(const uint8_t *row, uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

} // namespace

ScaledSize FitInBox(uint32_t width, uint32_t height, uint32_t box_width, uint32_t box_height) {
  if (width <= box_width && height <= box_height)
    return ScaledSize{width, height};
  auto rounded_share = [](uint64_t side, uint64_t box, uint64_t across) {
    // side * box / across, to the nearest whole, at least 1
    return static_cast<uint32_t>(std::max<uint64_t>(1, (2 * side * box + across) / (2 * across)));
  };
  // The width meets the box first when width / box_width >= height / box_height.
  if (static_cast<uint64_t>(width) * box_height >= static_cast<uint64_t>(height) * box_width)
    return ScaledSize{box_width, rounded_share(height, box_width, width)};
  return ScaledSize{rounded_share(width, box_height, height), box_height};
}

AreaScaler::AreaScaler(uint32_t width, uint32_t height, uint32_t out_width, uint32_t out_height,
                       std::function<void(const uint8_t *)> emit)
    : width_(width), height_(height), out_height_(out_height), emit_(std::move(emit)),
      sums_(out_width), current_(out_width), next_(out_width), grey_(out_width) {
  if (out_width == 0 || out_height == 0 || out_width > width || out_height > height)
    throw std::invalid_argument("an area scaler only makes a page smaller");
  // A pixel's grey is 255 x its ink over its area, at most width x height:
  // held below 2^56 (CALS sides are at most 6 digits), it fits 64 bits.
  if (static_cast<uint64_t>(width) * height >= (uint64_t(1) << 56))
    throw std::invalid_argument("a page too large to scale");
  // Column j spans parts j * width to (j + 1) * width; page pixel i spans
  // i * out_width to (i + 1) * out_width. An output pixel is at least one
  // page pixel wide, so first <= end.
  columns_.resize(out_width);
  for (uint32_t j = 0; j < out_width; ++j) {
    uint64_t start = static_cast<uint64_t>(j) * width;
    uint64_t stop = start + width;
    auto first = static_cast<uint32_t>((start + out_width - 1) / out_width);
    auto end = static_cast<uint32_t>(stop / out_width);
    Column &column = columns_[j];
    column.first = first;
    column.end = end;
    column.left_weight = static_cast<uint32_t>(static_cast<uint64_t>(first) * out_width - start);
    column.right_weight = end < width ? static_cast<uint32_t>(stop - uint64_t(end) * out_width) : 0;
  }
}

// Each column's ink in parts: whole pixels count out_width parts each, the
// two it shares by their share. A sum is at most width.
void AreaScaler::SumColumns(const uint8_t *row) {
  auto whole = static_cast<uint32_t>(columns_.size());
  for (std::size_t j = 0; j < columns_.size(); ++j) {
    const Column &column = columns_[j];
    uint32_t sum = InkBetween(row, column.first, column.end) * whole;
    if (column.left_weight != 0 && InkAt(row, column.first - 1) != 0)
      sum += column.left_weight;
    if (column.right_weight != 0 && InkAt(row, column.end) != 0)
      sum += column.right_weight;
    sums_[j] = sum;
  }
}

void AreaScaler::AddSums(std::vector<uint64_t> &to, uint64_t weight) const {
  for (std::size_t j = 0; j < sums_.size(); ++j)
    to[j] += weight * sums_[j];
}

// An output pixel's area is width x height parts; its grey is the paper's
// share of that, rounded to the nearest level.
void AreaScaler::EmitRow(const std::vector<uint64_t> &ink) {
  uint64_t area = static_cast<uint64_t>(width_) * height_;
  for (std::size_t j = 0; j < ink.size(); ++j)
    grey_[j] = static_cast<uint8_t>(255 - (255 * ink[j] + area / 2) / area);
  ++rows_done_;
  emit_(grey_.data());
}

// Page row y spans parts y * out_height to (y + 1) * out_height; output row
// k spans k * height to (k + 1) * height. A page row is no taller than an
// output row, so it falls in one output row or across the border of two.
void AreaScaler::AddRow(const uint8_t *row) {
  if (rows_added_ >= height_)
    throw std::logic_error("more rows than the page has");
  uint64_t out_height = out_height_;
  uint64_t top = static_cast<uint64_t>(rows_added_) * out_height;
  uint64_t bottom = top + out_height;
  uint64_t border = static_cast<uint64_t>(rows_done_ + 1) * height_;
  SumColumns(row);
  if (bottom <= border) {
    AddSums(current_, bottom - top);
  } else {
    AddSums(current_, border - top);
    AddSums(next_, bottom - border);
  }
  ++rows_added_;
  if (bottom >= border) {
    EmitRow(current_);
    current_.swap(next_);
    std::fill(next_.begin(), next_.end(), 0);
  }
}

void AreaScaler::Finish() const {
  if (rows_added_ != height_ || rows_done_ != out_height_)
    throw std::logic_error("the page's rows have not all been added");
}

} // namespace calstool
