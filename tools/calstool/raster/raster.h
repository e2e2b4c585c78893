// Pages move between readers, turns and writers one row at a time, so that
// memory stays flat however large the page is.
//
// A row is packed one bit per pixel, the leftmost pixel in the most
// significant bit of the first byte; 1 is ink (black), 0 is paper (white);
// the bits past the width in the last byte are 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace calstool {

inline std::size_t RowBytes(uint32_t width) { return (static_cast<std::size_t>(width) + 7) / 8; }

// Clears the bits past width in the row's last byte.
inline void ClearPadding(uint8_t *row, uint32_t width) {
  if (width % 8 != 0)
    row[RowBytes(width) - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
}

// A page's rows, top row first.
class RowSource {
public:
  virtual ~RowSource() = default;
  virtual uint32_t width() const = 0;
  virtual uint32_t height() const = 0;
  // Fills the next row: RowBytes(width()) bytes. Throws ToolError. A
  // source is read once, top to bottom: nothing reads a row twice.
  virtual void ReadRow(uint8_t *row) = 0;
};

} // namespace calstool
