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
    : width_(width), height_(height), out_height_(out_height), emit_(std::move(emit)),
      current_(out_width), next_(out_width), grey_(out_width) {
  if (out_width == 0 || out_height == 0 || out_width > width || out_height > height)
    throw std::invalid_argument("an area scaler only makes a page smaller");
  // A pixel's grey is 255 x its ink over its area, at most width x height:
  // held below 2^56 (CALS sides are at most 6 digits), it fits 64 bits.
  if (static_cast<uint64_t>(width) * height >= (uint64_t(1) << 56))
    throw std::invalid_argument("a page too large to scale");
  column_of_.resize(width);
  for (uint32_t x = 0; x < width; ++x)
    column_of_[x] = static_cast<uint32_t>(uint64_t(x) * out_width / width);
}

// Adds weight times each column's ink in parts to ink: the length that
// the row's black runs share with the column. Page pixel i spans parts
// i * out_width to (i + 1) * out_width and column j spans j * width to
// (j + 1) * width, so a pixel wholly inside counts out_width parts and one
// on a border its share. The work follows the runs and the column borders
// they cross, not the pixels.
void AreaScaler::AddInk(const uint32_t *changes, uint64_t weight, std::vector<uint64_t> &ink) {
  const uint64_t part = ink.size(); // a page pixel's parts
  const uint64_t column_parts = width_;
  // The ink of one column is gathered in held, and added where it goes
  // once the runs leave the column: most runs are narrower than a column.
  std::size_t column = 0;
  uint64_t held = 0;
  for (std::size_t k = 0; changes[k] < width_; k += 2) {
    uint64_t start = changes[k] * part;
    uint64_t stop = std::min(changes[k + 1], width_) * part;
    uint32_t first = column_of_[changes[k]];
    if (first != column) {
      ink[column] += weight * held;
      held = 0;
      column = first;
    }
    // The last column ends at the row's end, so a run never passes it.
    for (uint64_t border = (column + uint64_t(1)) * column_parts; stop > border;
         border += column_parts) {
      ink[column++] += weight * (held + border - start);
      held = 0;
      start = border;
    }
    held += stop - start;
  }
  ink[column] += weight * held;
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
void AreaScaler::AddRow(const uint32_t *changes) {
  if (rows_added_ >= height_)
    throw std::logic_error("more rows than the page has");
  uint64_t out_height = out_height_;
  uint64_t top = static_cast<uint64_t>(rows_added_) * out_height;
  uint64_t bottom = top + out_height;
  uint64_t border = static_cast<uint64_t>(rows_done_ + 1) * height_;
  if (bottom <= border) {
    AddInk(changes, bottom - top, current_);
  } else {
    AddInk(changes, border - top, current_);
    AddInk(changes, bottom - border, next_);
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
