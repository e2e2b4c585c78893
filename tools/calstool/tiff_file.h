// TIFF files read through libtiff: any bilevel or grey TIFF in strips is
// read and thresholded to ink at the middle grey (coded_tiff_writer.h
// writes them).
#pragma once

#include "byte_input.h"
#include "page_attributes.h"
#include "raster.h"
#include "tiff_messages.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <tiffio.h>
#include <vector>

namespace calstool {

class TiffReader : public RowSource {
public:
  // Reads the first image's directory; throws ToolError about the input's
  // name for a file that is not a bilevel or grey TIFF in strips.
  explicit TiffReader(ByteInput &input);
  ~TiffReader() override;
  TiffReader(const TiffReader &) = delete;
  TiffReader &operator=(const TiffReader &) = delete;

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  void ReadRow(uint8_t *row) override;
  void Restart() override { next_row_ = 0; }

  // The resolution the file gives, in whole dots per inch; 0 when none.
  int32_t dots_per_inch() const { return dots_per_inch_; }
  // The counter-clockwise turn that shows the stored raster upright, from
  // the file's Orientation.
  int rotation() const { return rotation_; }
  // True when the image is one strip of Group 4 data that a CALS page can
  // hold unchanged: white is 0, bits in the usual order, no options.
  bool coded_as_cals() const { return coded_as_cals_; }
  // Hands the strip's coded bytes to sink, as they are in the file.
  void CopyCodedBytes(const std::function<void(const uint8_t *, std::size_t)> &sink);

private:
  static tmsize_t ReadProc(thandle_t self, void *buffer, tmsize_t size);
  static tmsize_t WriteProc(thandle_t, void *, tmsize_t);
  static toff_t SeekProc(thandle_t self, toff_t offset, int whence);
  static int CloseProc(thandle_t);
  static toff_t SizeProc(thandle_t self);
  static int MapProc(thandle_t, void **, toff_t *);
  static void UnmapProc(thandle_t, void *, toff_t);

  void ReadDirectory();
  [[noreturn]] void Fail(const std::string &problem);

  ByteInput &input_;
  TiffMessages messages_;
  std::exception_ptr read_failure_;
  TIFF *tiff_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint16_t bits_ = 1;
  bool white_is_zero_ = true;
  int rotation_ = 0;
  int32_t dots_per_inch_ = 0;
  bool coded_as_cals_ = false;
  std::vector<uint8_t> scanline_;
  uint32_t next_row_ = 0;
};

// The TIFF Orientation for a counter-clockwise turn that shows the raster
// upright, and back; -1 for an orientation that mirrors the raster.
uint16_t TiffOrientationOfRotation(int rotation);
int RotationOfTiffOrientation(uint16_t orientation);

} // namespace calstool
