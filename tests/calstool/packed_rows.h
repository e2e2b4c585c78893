// Rows of the tool's packed form built from a test Bitmap, and a row source
// over them.
#pragma once

#include "bitmap.h"
#include "raster/raster.h"

#include <cstring>
#include <vector>

namespace calstool_test {

inline std::vector<uint8_t> PackRow(const Bitmap &page, uint32_t y) {
  std::vector<uint8_t> row(calstool::RowBytes(page.width));
  for (uint32_t x = 0; x < page.width; ++x)
    if (page.at(x, y) != 0)
      row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return row;
}

class BitmapSource : public calstool::RowSource {
public:
  explicit BitmapSource(const Bitmap &page) : page_(page) {}
  uint32_t width() const override { return page_.width; }
  uint32_t height() const override { return page_.height; }
  void ReadRow(uint8_t *row) override {
    std::vector<uint8_t> packed = PackRow(page_, next_++);
    std::memcpy(row, packed.data(), packed.size());
  }

private:
  const Bitmap &page_;
  uint32_t next_ = 0;
};

// Reads every row of source into a Bitmap.
inline Bitmap ReadAll(calstool::RowSource &source) {
  Bitmap page{source.width(), source.height(), {}};
  page.pixels.resize(std::size_t(page.width) * page.height);
  std::vector<uint8_t> row(calstool::RowBytes(page.width));
  for (uint32_t y = 0; y < page.height; ++y) {
    source.ReadRow(row.data());
    for (uint32_t x = 0; x < page.width; ++x)
      page.pixels[std::size_t(y) * page.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
  return page;
}

} // namespace calstool_test
