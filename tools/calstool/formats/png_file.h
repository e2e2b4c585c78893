// PNG files through libpng. Any PNG is read (palette, grey, colour, alpha,
// 1 to 16 bits) and thresholded to ink at the middle grey; what is written
// is a 1-bit grey PNG of a page's packed rows, or an 8-bit grey one of
// grey levels (a thumbnail), row by row.
#pragma once

#include "formats/banded_deflate.h"
#include "io/byte_input.h"
#include "io/byte_output.h"
#include "raster/raster.h"

#include <exception>
#include <memory>
#include <png.h>
#include <string>
#include <vector>

namespace calstool {

// libpng's failures come back as this text (libpng leaves a failing call
// with a long jump, which the calls that can fail are wrapped against).
struct PngFailure {
  char text[256] = {};
};

class PngReader : public RowSource {
public:
  // Reads the header; throws ToolError about the input's name, also for a
  // page larger than a CALS page holds or than max_pixels. An interlaced
  // page is read whole here.
  PngReader(ByteInput &input, uint64_t max_pixels);
  ~PngReader() override;
  PngReader(const PngReader &) = delete;
  PngReader &operator=(const PngReader &) = delete;

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  void ReadRow(uint8_t *row) override;
  // The resolution the file gives, in whole dots per inch; 0 when none.
  int32_t dots_per_inch() const { return dots_per_inch_; }

private:
  static void ReadData(png_structp png, png_bytep data, std::size_t length);
  void Begin();
  void End();
  void ReadInterlaced();
  uint8_t *InterlacedRow(uint32_t y);
  [[noreturn]] void Fail(const char *what);
  void Threshold(const uint8_t *grey, uint8_t *row, uint32_t pixels) const;

  ByteInput &input_;
  uint64_t max_pixels_;
  PngFailure failure_;
  std::exception_ptr read_failure_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int channels_ = 1;     // after the transforms: grey, or grey and alpha
  bool bilevel_ = false; // a 1-bit grey file: its rows are ink bits already
  bool interlaced_ = false;
  int32_t dots_per_inch_ = 0;
  std::vector<uint8_t> grey_;
  // An interlaced page, which only comes whole: packed rows in bands of
  // eight, one band for each row of Adam7's first pass.
  std::vector<std::unique_ptr<uint8_t[]>> bands_;
  uint32_t next_row_ = 0;
};

// What the rows handed to a PngWriter hold.
enum class PngRows {
  Bilevel, // packed rows as raster/raster.h has them: a 1-bit grey PNG
  Grey,    // a byte per pixel, 0 black to 255 white: an 8-bit grey PNG
};

class PngWriter {
public:
  // Writes the header to output (dpi 0: no resolution); errors are told
  // about subject. Bilevel rows are deflated on up to threads threads
  // (formats/banded_deflate.h); grey ones, a thumbnail's, by libpng.
  PngWriter(ByteOutput &output, uint32_t width, uint32_t height, int32_t dpi,
            std::string subject, PngRows rows = PngRows::Bilevel, unsigned threads = 1);
  ~PngWriter();
  PngWriter(const PngWriter &) = delete;
  PngWriter &operator=(const PngWriter &) = delete;

  // A row of the kind the writer was made for, width pixels.
  void WriteRow(const uint8_t *row);
  void Finish();

private:
  static void WriteData(png_structp png, png_bytep data, std::size_t length);
  static void FlushData(png_structp png);
  [[noreturn]] void Fail(const char *what);
  void WriteChunk(const char *name, const uint8_t *data, std::size_t size);

  ByteOutput &output_;
  std::string subject_;
  PngFailure failure_;
  std::exception_ptr write_failure_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  // Bilevel rows: each as PNG has it (its filter byte, then black as 0)
  // goes into the image data's stream, which this writer puts in chunks.
  std::vector<uint8_t> filtered_row_;
  std::unique_ptr<BandedDeflate> image_data_;
};

} // namespace calstool
