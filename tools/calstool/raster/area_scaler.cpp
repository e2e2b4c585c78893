#include "raster/area_scaler.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace calstool {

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
    : width_(width), height_(height), out_width_(out_width), out_height_(out_height),
      emit_(std::move(emit)) {
  if (out_width == 0 || out_height == 0 || out_width > width || out_height > height)
    throw std::invalid_argument("an area scaler only makes a page smaller");
  // A pixel's grey is 255 x its ink over its area, at most width x height:
  // held below 2^56 (CALS sides are at most 6 digits), it fits 64 bits.
  // A pixel's ink down an output row is at most height parts: four
  // pixels' fit the 32 bits they are summed in (EmitRow).
  if (static_cast<uint64_t>(width) * height >= (uint64_t(1) << 56) || height >= (1u << 30))
    throw std::invalid_argument("a page too large to scale");
  // Column j spans parts j * width to (j + 1) * width: its first pixel is
  // the first whose left edge, at x * out_width, is not before that. A
  // column is no narrower than a pixel, so each holds one at least.
  first_pixel_.resize(out_width + std::size_t(1));
  for (uint32_t j = 0; j <= out_width; ++j)
    first_pixel_[j] =
        static_cast<uint32_t>((uint64_t(j) * width + out_width - 1) / out_width);
  spill_.resize(out_width);
  for (uint32_t j = 0; j < out_width; ++j)
    spill_[j] = static_cast<uint32_t>(uint64_t(first_pixel_[j + 1]) * out_width -
                                      (uint64_t(j) + 1) * width);
  current_.assign(width + std::size_t(1), 0);
  next_.assign(width + std::size_t(1), 0);
  ink_.assign(out_width + std::size_t(1), 0);
  grey_.resize(out_width);
}

// Each black run adds weight where it starts and takes it off where it
// ends: two additions a run, whatever its length.
void AreaScaler::AddRuns(const uint32_t *changes, int32_t weight,
                         std::vector<int32_t> &edges) const {
  int32_t *edge = edges.data();
  for (std::size_t k = 0; changes[k] < width_; k += 2) {
    edge[changes[k]] += weight;
    edge[std::min(changes[k + 1], width_)] -= weight;
  }
}

// The ink of page pixel x is the sum of the edges up to it, in weight
// times out_width parts, and the pixel adds it whole to its column but for
// a last pixel that crosses the column's right border, whose spill goes
// to the next column. The edges are cleared after for the row that takes
// their place. An output pixel's area is width x height parts; its
// grey is the paper's share of that, rounded to the nearest level.
void AreaScaler::EmitRow() {
  const uint64_t part = out_width_;
  // In unsigned 32 bits, which wrap around: what the edges sum to is
  // right as long as it fits, and a pixel's ink is at most height, four
  // pixels' at most 4 x height, below 2^32. Only the column's sum needs
  // 64 bits.
  const int32_t *edge = current_.data();
  uint32_t ink = 0; // of the pixel at x
  uint32_t x = 0;
  std::fill(ink_.begin(), ink_.end(), 0);
  for (uint32_t j = 0; j < out_width_; ++j) {
    const uint32_t end = first_pixel_[j + 1];
    uint64_t column = 0;
    // Four pixels a step, their sums taken apart from the running ink.
    for (; x + 4 <= end; x += 4) {
      uint32_t first = static_cast<uint32_t>(edge[x]);
      uint32_t second = first + static_cast<uint32_t>(edge[x + 1]);
      uint32_t third = second + static_cast<uint32_t>(edge[x + 2]);
      uint32_t fourth = third + static_cast<uint32_t>(edge[x + 3]);
      column += 4 * ink + first + second + third + fourth;
      ink += fourth;
    }
    for (; x < end; ++x) {
      ink += static_cast<uint32_t>(edge[x]);
      column += ink;
    }
    uint64_t spilt = static_cast<uint64_t>(ink) * spill_[j];
    ink_[j] += column * part - spilt;
    ink_[j + 1] += spilt;
  }
  std::fill(current_.begin(), current_.end(), 0);
  uint64_t area = static_cast<uint64_t>(width_) * height_;
  for (uint32_t j = 0; j < out_width_; ++j)
    grey_[j] = static_cast<uint8_t>(255 - (255 * ink_[j] + area / 2) / area);
  ++rows_done_;
  emit_(grey_.data());
}

// Page row y spans parts y * out_height to (y + 1) * out_height; output row
// k spans k * height to (k + 1) * height. A page row is no taller than an
// output row, so it falls in one output row or across the border of two.
void AreaScaler::AddRow(const uint32_t *changes) {
  if (rows_added_ >= height_)
    throw std::logic_error("more rows than the page has");
  uint64_t out_height = out_height_;
  uint64_t top = static_cast<uint64_t>(rows_added_) * out_height;
  uint64_t bottom = top + out_height;
  uint64_t border = static_cast<uint64_t>(rows_done_ + 1) * height_;
  if (bottom <= border) {
    AddRuns(changes, static_cast<int32_t>(bottom - top), current_);
  } else {
    AddRuns(changes, static_cast<int32_t>(border - top), current_);
    AddRuns(changes, static_cast<int32_t>(bottom - border), next_);
  }
  ++rows_added_;
  if (bottom >= border) {
    EmitRow(); // which leaves current_ cleared
    current_.swap(next_);
  }
}

void AreaScaler::Finish() const {
  if (rows_added_ != height_ || rows_done_ != out_height_)
    throw std::logic_error("the page's rows have not all been added");
}

} // namespace calstool
