/*
 * Turns a PBM stream into rows of packed bits and writes such rows back in the raw form. The
 * reader's constructor consumes the header byte by byte, so the input stands at the first sample
 * when ReadRow begins. Rows come strictly from the top down, as each call takes whatever the input
 * holds next. Raw rows are read straight into the caller's buffer, while plain ones are built
 * digit by digit.
 */
#include "formats/pbm_file.h"

#include "driver/tool_error.h"
#include "formats/input_page_size.h"

#include <cctype>
#include <cstring>

namespace calstool {

PbmReader::PbmReader(ByteInput &input, uint64_t max_pixels) : input_(input) {
  int p = NextByte();
  int kind = NextByte();
  if (p != 'P' || (kind != '1' && kind != '4'))
    throw ToolError(input_.name(), "not a PBM file (it must start with P1 or P4)");
  plain_ = kind == '1';
  width_ = ReadNumber("width");
  height_ = ReadNumber("height");
  if (width_ == 0 || height_ == 0)
    throw ToolError(input_.name(), "the PBM header gives a width or height of 0");
  CheckInputPageSize("PBM", width_, height_, max_pixels, input_.name());
}

int PbmReader::NextByte() {
  uint8_t byte = 0;
  // An int result keeps a 0xFF byte (255) apart from the -1 that marks the end.
  return input_.Read(&byte, 1) == 1 ? byte : -1;
}

// A decimal number after white space and comments, with the one byte of
// white space that ends it. A number past the largest side of a CALS page
// is refused as soon as its digits show it, however many follow.
uint32_t PbmReader::ReadNumber(const char *what) {
  int c = NextByte();
  for (;;) {
    if (c == '#') {
      while (c != '\n' && c != '\r' && c != -1)
        c = NextByte();
    } else if (c != -1 && std::isspace(c)) {
      c = NextByte();
    } else {
      break;
    }
  }
  if (c == -1 || !std::isdigit(c))
    throw ToolError(input_.name(), std::string("the PBM header has no ") + what);
  uint64_t value = 0;
  while (c != -1 && std::isdigit(c)) {
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > kLargestCalsSide)
      throw ToolError(input_.name(), std::string("the PBM ") + what + " is larger than " +
                                         std::to_string(kLargestCalsSide));
    c = NextByte();
  }
  // The byte tested here is already consumed, and after the height it is the header's last.
  // Skipping more white space would eat samples, since a raw row may well begin with 0x20 or 0x0A.
  if (c != -1 && !std::isspace(c))
    throw ToolError(input_.name(), std::string("the PBM ") + what + " is not a number");
  return static_cast<uint32_t>(value);
}

// Digits need nothing between them: "101" gives 1, 0 and 1 in three calls.
int PbmReader::PlainBit() {
  for (;;) {
    int c = NextByte();
    if (c == '0' || c == '1')
      return c - '0';
    if (c == '#') {
      while (c != '\n' && c != '\r' && c != -1)
        c = NextByte();
      continue;
    }
    if (c == -1)
      return -1;
    if (!std::isspace(c))
      throw ToolError(input_.name(), "the PBM data holds something other than 0 and 1");
  }
}

void PbmReader::ReadRow(uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError(input_.name(), "read past the last row");
  std::size_t bytes = RowBytes(width_);
  auto cut_short = [this] {
    return ToolError(input_.name(), "the PBM data ends at row " + std::to_string(next_row_ + 1) +
                                        " of " + std::to_string(height_));
  };
  if (plain_) {
    std::memset(row, 0, bytes);
    for (uint32_t x = 0; x < width_; ++x) {
      int bit = PlainBit();
      if (bit < 0)
        throw cut_short();
      // The leftmost pixel is the high bit: x = 10 sets 0x20 in row[1].
      if (bit != 0)
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  } else if (input_.Read(row, bytes) != bytes) {
    throw cut_short();
  }
  // A raw file may hold anything in the bits past the width.
  ClearPadding(row, width_);
  ++next_row_;
}

PbmWriter::PbmWriter(ByteOutput &output, uint32_t width, uint32_t height)
    : output_(output), row_bytes_(RowBytes(width)) {
  std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  // The row size is widened first so that the product is taken in 64 bits.
  output_.ExpectSize(header.size() + static_cast<uint64_t>(row_bytes_) * height);
  output_.Write(header.data(), header.size());
}

void PbmWriter::WriteRow(const uint8_t *row) { output_.Write(row, row_bytes_); }

} // namespace calstool
