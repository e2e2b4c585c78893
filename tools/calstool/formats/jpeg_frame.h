// The frame header of JPEG data (its SOF segment): the size and the
// components the data claims, read before the data is handed to a JPEG
// decoder, so that a few bytes claiming a huge progressive image (which a
// decoder holds whole) are refused first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace calstool {

struct JpegFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 0;
  // Progressive data is decoded only once every scan is in: the decoder
  // keeps the whole image's coefficients.
  bool progressive = false;
};

// The frame header among the segments before the first scan; false when
// the data is no JPEG or its segments end first.
bool ReadJpegFrame(const uint8_t *data, std::size_t size, JpegFrame &frame);

} // namespace calstool
