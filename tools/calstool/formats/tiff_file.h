// TIFF files read through libtiff: any bilevel or grey TIFF in strips is
// read and thresholded to ink at the middle grey (coded_tiff_writer.h
// writes them).
#pragma once

#include "io/byte_input.h"
#include "raster/layout.h"
#include "raster/raster.h"
#include "codec/tiff_messages.h"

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
  // name for a file that is not a bilevel or grey TIFF, or whose page is
  // larger than a CALS page holds or than max_pixels.
  TiffReader(ByteInput &input, uint64_t max_pixels);
  // Opens the file for its pages one by one: no page is read (nor
  // refused) until SelectPage, so that a bad first page fails alone.
  struct PageByPage {};
  TiffReader(ByteInput &input, uint64_t max_pixels, PageByPage);
  ~TiffReader() override;
  TiffReader(const TiffReader &) = delete;
  TiffReader &operator=(const TiffReader &) = delete;

  // The pages (images) of the file, its chain of directories walked once.
  int page_count();
  // Makes page number (counted from 1) the one read, from its first row.
  // Returns false when its directory cannot be read: libtiff follows the
  // chain of directories from there, so no page after it can be read
  // either. Throws ToolError as the constructor does, naming the page, for
  // a page it cannot read.
  bool SelectPage(int number);

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  void ReadRow(uint8_t *row) override;

  // The resolution the file gives, in whole dots per inch; 0 when none.
  int32_t dots_per_inch() const { return dots_per_inch_; }
  // The counter-clockwise turn that shows the rows ReadRow gives upright,
  // from the file's Orientation (a mirrored one's rows come mirrored back).
  int rotation() const { return placement_.turn; }
  // True when the image is one strip of Group 4 data that a CALS page can
  // hold unchanged: white is 0, bits in the usual order, no options, not
  // mirrored.
  bool coded_as_cals() const { return coded_as_cals_; }
  // The CALS header records that calstool put in the page's
  // ImageDescription (formats/tiff_header_records.h), or none.
  const std::vector<std::string> &header_records() const { return header_records_; }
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

  void Open();
  void ReadDirectory(uint64_t max_pixels);
  void PrepareTiles();
  // The stored samples of row y, from the strips or from the row of tiles
  // that holds it.
  const uint8_t *StoredRow(uint32_t y);
  void LoadTileRow(uint32_t top);
  // Thresholds a row of stored samples into the packed form.
  void PackSamples(const uint8_t *samples, uint8_t *row) const;
  [[noreturn]] void Fail(const std::string &problem);
  [[noreturn]] void FailDamaged(uint32_t y);

  ByteInput &input_;
  uint64_t max_pixels_;
  TiffMessages messages_;
  std::exception_ptr read_failure_;
  TIFF *tiff_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint16_t bits_ = 1;
  bool white_is_zero_ = true;
  Layout placement_;
  int32_t dots_per_inch_ = 0;
  bool coded_as_cals_ = false;
  std::vector<std::string> header_records_;
  std::size_t scanline_bytes_ = 0; // of one stored row
  std::vector<uint8_t> scanline_;  // one stored row of the strips
  std::vector<uint8_t> mirrored_;  // a packed row before it is mirrored back
  uint32_t next_row_ = 0;

  // Tiled files are read a row of tiles at a time: tile_rows_ holds the
  // stored rows of the tiles from tile_rows_top_, cropped to the image.
  bool tiled_ = false;
  uint32_t tile_width_ = 0;
  uint32_t tile_length_ = 0;
  std::size_t tile_row_bytes_ = 0;
  std::vector<uint8_t> tile_;
  std::vector<uint8_t> tile_rows_;
  uint32_t tile_rows_top_ = 0;
  bool tile_rows_loaded_ = false;
};

// The TIFF Orientation that shows a raster of this layout upright.
uint16_t TiffOrientationOfLayout(const Layout &layout);
// How an Orientation places the stored raster. libtiff keeps only 1 to 8
// (it refuses any other value and leaves the default); any other is taken
// as 1.
Layout LayoutOfTiffOrientation(uint16_t orientation);

} // namespace calstool
