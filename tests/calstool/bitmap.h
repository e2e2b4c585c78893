// Pages as the tests compare them: one byte per pixel, read from and
// written to PBM (P1, P4) and PGM (P5, 8-bit) files.
#pragma once

#include "temp_dir.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace calstool_test {

// Reads small netpbm files into memory, writes them back, and makes and transforms test pages.
// ReadNetpbm takes the header numbers through detail::Number, which moves one shared offset along
// the file, then unpacks the pixels into one byte each. WriteNetpbm does the reverse, packing
// eight pixels to a byte unless grey is set. PatternedPage, TurnedCounterClockwise and
// MirroredLeftToRight work on pages in memory, so a test can build the page it expects and compare
// it with ==. Pixels lie row by row, and pixels.size() must equal width * height.
struct Bitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels; // PBM: 1 black; PGM: grey level

  uint8_t at(uint32_t x, uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
  bool operator==(const Bitmap &other) const {
    // The size counts too: a 2x3 and a 3x2 page with the same bytes differ.
    return width == other.width && height == other.height && pixels == other.pixels;
  }
};

namespace detail {

// Leaves at on the first byte after the digits, so successive calls read successive numbers; with
// no digit there it returns 0.
inline uint32_t Number(const std::string &data, std::size_t &at) {
  for (;;) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at])))
      ++at;
    if (at < data.size() && data[at] == '#') {
      while (at < data.size() && data[at] != '\n')
        ++at;
      continue;
    }
    break;
  }
  uint32_t value = 0;
  while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at])))
    value = value * 10 + static_cast<uint32_t>(data[at++] - '0');
  return value;
}

} // namespace detail

inline Bitmap ReadNetpbm(const std::filesystem::path &path) {
  std::string data = test_support::ReadBytes(path);
  if (data.size() < 2 || data[0] != 'P')
    throw std::runtime_error("not a PBM or PGM file: " + path.string());
  char kind = data[1];
  std::size_t at = 2;
  Bitmap page;
  page.width = detail::Number(data, at);
  page.height = detail::Number(data, at);
  // The third number is read for P5 alone; in P1 and P4 the pixels start right after the height,
  // and reading on would swallow them.
  if (kind == '5' && detail::Number(data, at) != 255)
    throw std::runtime_error("only 8-bit PGM files: " + path.string());
  page.pixels.resize(std::size_t(page.width) * page.height);
  if (kind == '1') {
    for (auto &pixel : page.pixels) {
      // P1 digits may stand without spaces between them, so "0110" is four pixels and Number would
      // not do here.
      while (at < data.size() && data[at] != '0' && data[at] != '1')
        ++at;
      if (at == data.size())
        throw std::runtime_error("short PBM file: " + path.string());
      pixel = static_cast<uint8_t>(data[at++] - '0');
    }
    return page;
  }
  // Exactly one byte is skipped, since a pixel byte may itself have the value of a space or
  // newline.
  ++at; // the white-space byte before the data
  // P4 rows are padded to a whole byte: a width of 12 takes (12 + 7) / 8 = 2 bytes.
  std::size_t row_bytes = kind == '4' ? (page.width + 7) / 8 : page.width;
  if (data.size() < at + row_bytes * page.height)
    throw std::runtime_error("short file: " + path.string());
  for (uint32_t y = 0; y < page.height; ++y)
    for (uint32_t x = 0; x < page.width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
      std::size_t row = at + y * row_bytes;
      page.pixels[std::size_t(y) * page.width + x] =
          kind == '4' ? static_cast<uint8_t>((data[row + x / 8] >> (7 - x % 8)) & 1)
                      : static_cast<uint8_t>(data[row + x]);
    }
  return page;
}

// Writes a P4 PBM (pixels 0 or 1) or a P5 PGM.
inline void WriteNetpbm(const std::filesystem::path &path, const Bitmap &page, bool grey = false) {
  std::string data = std::string(grey ? "P5\n" : "P4\n") + std::to_string(page.width) + " " +
                     std::to_string(page.height) + (grey ? "\n255\n" : "\n");
  std::size_t row_bytes = grey ? page.width : (page.width + 7) / 8;
  // Starting from zeros, white pixels and the padding bits need no write.
  std::string rows(row_bytes * page.height, '\0');
  for (uint32_t y = 0; y < page.height; ++y)
    for (uint32_t x = 0; x < page.width; ++x) {
      uint8_t value = page.at(x, y);
      if (grey)
        rows[y * row_bytes + x] = static_cast<char>(value);
      else if (value != 0)
        rows[y * row_bytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  test_support::WriteBytes(path, data + rows);
}

// A page of black and white that no turn or mirror maps onto itself, from
// a fixed seed.
inline Bitmap PatternedPage(uint32_t width, uint32_t height, uint32_t seed = 1) {
  Bitmap page{width, height, std::vector<uint8_t>(std::size_t(width) * height)};
  uint32_t state = seed * 2654435761u + 12345u;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // The top four bits are zero for about one pixel in 16.
      bool noise = (state >> 28) == 0;
      bool shape = (x < width / 3 && y % 7 < 3) || (y < 2 && x < width / 2) || x == width - 1;
      page.pixels[std::size_t(y) * width + x] = (noise || shape) ? 1 : 0;
    }
  return page;
}

// The page turned counter-clockwise by degrees (0, 90, 180, 270).
inline Bitmap TurnedCounterClockwise(const Bitmap &page, int degrees) {
  bool quarter = degrees == 90 || degrees == 270;
  Bitmap out{quarter ? page.height : page.width, quarter ? page.width : page.height, {}};
  out.pixels.resize(page.pixels.size());
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x) {
      // Works backwards, from each output pixel to its source: at 90 degrees a 3x2 page becomes
      // 2x3, and output (0,0) comes from (2,0), the top right corner.
      uint32_t sx = x, sy = y;
      if (degrees == 90) {
        sx = page.width - 1 - y;
        sy = x;
      } else if (degrees == 180) {
        sx = page.width - 1 - x;
        sy = page.height - 1 - y;
      } else if (degrees == 270) {
        sx = y;
        sy = page.height - 1 - x;
      }
      out.pixels[std::size_t(y) * out.width + x] = page.at(sx, sy);
    }
  return out;
}

// Each row of the page mirrored left to right.
inline Bitmap MirroredLeftToRight(const Bitmap &page) {
  Bitmap out = page;
  for (uint32_t y = 0; y < page.height; ++y)
    for (uint32_t x = 0; x < page.width; ++x)
      out.pixels[std::size_t(y) * page.width + x] = page.at(page.width - 1 - x, y);
  return out;
}

} // namespace calstool_test
