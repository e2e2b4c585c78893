// Scaling a bilevel page down to grey by area: each output pixel is the
// mean of the page pixels it covers, weighed by how much of each it covers,
// so that a line thinner than an output pixel shows as grey instead of
// vanishing. The page's rows come in one at a time, each grey row goes out
// as soon as it is complete, and only two rows of ink are held, whatever
// the page's height.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace calstool {

struct ScaledSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size of a width x height page fitted into a box_width x box_height
// box with its shape kept, never larger than the page: a page that fits
// keeps its size. Otherwise the side that meets the box takes the box's
// length and the other side is the page's shape rounded to the nearest
// pixel (halves up), at least 1.
ScaledSize FitInBox(uint32_t width, uint32_t height, uint32_t box_width, uint32_t box_height);

class AreaScaler {
public:
  // A page of width x height pixels scaled to out_width x out_height, each
  // 1 to the page's side; each axis maps the page's whole length onto the
  // output's. Each grey row, top first, goes to emit: out_width bytes, 0
  // black to 255 white, valid during the call.
  AreaScaler(uint32_t width, uint32_t height, uint32_t out_width, uint32_t out_height,
             std::function<void(const uint8_t *)> emit);

  // The page's next row as its changing elements, left to right: even
  // entries start a black run, odd ones end it, and the first entry not
  // below the width ends the row (as codec/g4_decoder.h gives them). Throws
  // what emit throws.
  void AddRow(const uint32_t *changes);
  // Checks that every row came in and every grey row went out.
  void Finish() const;

private:
  void AddRuns(const uint32_t *changes, int32_t weight, std::vector<int32_t> &edges) const;
  void EmitRow();

  uint32_t width_;
  uint32_t height_;
  uint32_t out_width_;
  uint32_t out_height_;
  std::function<void(const uint8_t *)> emit_;
  // Lengths are counted in parts of a pixel so that every boundary falls on
  // a whole number: along a row a page pixel is out_width parts and an
  // output pixel width parts; down the page a row is out_height parts and
  // an output row height parts.
  //
  // By column j, the first page pixel whose left edge is in it (and the
  // row's end after the last column), and the parts of its last pixel that
  // lie over its right border in the column after it.
  std::vector<uint32_t> first_pixel_;
  std::vector<uint32_t> spill_;
  // A row of ink as the weighted rows' black runs begin and end: at page
  // pixel x the weight of the rows that turn black there less that of the
  // rows that turn white, so that a sum from the left gives each pixel's
  // ink. For the output row being filled, and for what the row below it
  // has had so far.
  std::vector<int32_t> current_;
  std::vector<int32_t> next_;
  std::vector<uint64_t> ink_; // by column, the row going out's ink in parts
  std::vector<uint8_t> grey_; // the row going out
  uint32_t rows_added_ = 0;
  uint32_t rows_done_ = 0; // output rows finished
};

} // namespace calstool
