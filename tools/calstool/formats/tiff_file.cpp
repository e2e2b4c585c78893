#include "formats/tiff_file.h"

#include "driver/tool_error.h"
#include "formats/input_page_size.h"
#include "formats/tiff_header_records.h"
#include "raster/grey_threshold.h"
#include "raster/rotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace calstool {

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;
// Most bytes one tile and a row of tiles may take together: a damaged
// directory cannot make the reader reserve more.
constexpr uint64_t kMaxTileRowBytes = 256 * 1024 * 1024;
// Tiles may reach past the page (writers often use one fixed size), but a
// tile larger than both this and the whole page, its sides rounded up to
// the 16 that tiles come in, holds mostly padding: only a damaged directory
// claims it, to make the reader reserve far more than the page needs.
constexpr uint64_t kAnyPageTileBytes = 4 * 1024 * 1024;

} // namespace

// Each layout mirrors (or not) and then turns counter-clockwise. Mirrored
// back, TOPRIGHT is upright and BOTLEFT is half turned; LEFTTOP then has
// row 0 at the left and column 0 at the bottom, as LEFTBOT, and RIGHTBOT
// row 0 at the right and column 0 at the top, as RIGHTTOP.
constexpr struct {
  uint16_t orientation;
  Layout layout;
} kOrientations[] = {
    {ORIENTATION_TOPLEFT, {false, 0}},   {ORIENTATION_TOPRIGHT, {true, 0}},
    {ORIENTATION_BOTRIGHT, {false, 180}}, {ORIENTATION_BOTLEFT, {true, 180}},
    {ORIENTATION_LEFTTOP, {true, 90}},   {ORIENTATION_RIGHTTOP, {false, 270}},
    {ORIENTATION_RIGHTBOT, {true, 270}}, {ORIENTATION_LEFTBOT, {false, 90}},
};

uint16_t TiffOrientationOfLayout(const Layout &layout) {
  for (const auto &entry : kOrientations)
    if (entry.layout == layout)
      return entry.orientation;
  return ORIENTATION_TOPLEFT;
}

Layout LayoutOfTiffOrientation(uint16_t orientation) {
  for (const auto &entry : kOrientations)
    if (entry.orientation == orientation)
      return entry.layout;
  return Layout{};
}

TiffReader::TiffReader(ByteInput &input, uint64_t max_pixels, PageByPage)
    : input_(input), max_pixels_(max_pixels) {
  Open();
}

TiffReader::TiffReader(ByteInput &input, uint64_t max_pixels)
    : input_(input), max_pixels_(max_pixels) {
  Open();
  try {
    ReadDirectory(max_pixels);
  } catch (...) {
    TIFFClose(tiff_); // no destructor runs after a constructor throws
    throw;
  }
}

TiffReader::~TiffReader() { TIFFClose(tiff_); }

void TiffReader::Open() {
  tiff_ = TIFFClientOpenExt(input_.name().c_str(), "rm", this, &ReadProc, &WriteProc, &SeekProc,
                            &CloseProc, &SizeProc, &MapProc, &UnmapProc, messages_.options());
  if (tiff_ == nullptr) {
    if (read_failure_)
      std::rethrow_exception(read_failure_);
    throw ToolError(input_.name(), Detailed("not a readable TIFF file", messages_.first()));
  }
}

// libtiff stops at a directory that loops back to one it has seen.
int TiffReader::page_count() {
  messages_.Clear();
  tdir_t count = TIFFNumberOfDirectories(tiff_);
  if (read_failure_)
    std::rethrow_exception(read_failure_);
  return static_cast<int>(std::min<tdir_t>(count, INT32_MAX));
}

// The page after the current one is read by following the chain one step:
// TIFFSetDirectory walks it from the start, which over every page of a long
// file would take time in the square of its pages.
bool TiffReader::SelectPage(int number) {
  messages_.Clear();
  if (number < 1)
    return false;
  auto wanted = static_cast<tdir_t>(number - 1);
  bool read = wanted == TIFFCurrentDirectory(tiff_) + 1 ? TIFFReadDirectory(tiff_) == 1
                                                        : TIFFSetDirectory(tiff_, wanted) == 1;
  if (read_failure_)
    std::rethrow_exception(read_failure_);
  if (!read)
    return false;
  next_row_ = 0;
  tile_rows_loaded_ = false;
  mirrored_.clear();
  try {
    ReadDirectory(max_pixels_);
  } catch (const ToolError &failure) {
    throw ToolError(failure.subject(), "page " + std::to_string(number) + ": " + failure.problem(),
                    failure.code());
  }
  return true;
}

void TiffReader::Fail(const std::string &problem) {
  if (read_failure_)
    std::rethrow_exception(read_failure_);
  throw ToolError(input_.name(), problem);
}

void TiffReader::FailDamaged(uint32_t y) {
  Fail(Detailed("the TIFF data is damaged or cut short at row " + std::to_string(y + 1) +
                    " of " + std::to_string(height_),
                messages_.first()));
}

// The page's size is checked before anything is sized from the directory:
// the row buffers below follow the width, and libtiff's strip and tile
// buffers the rows.
void TiffReader::ReadDirectory(uint64_t max_pixels) {
  uint16_t samples = 1;
  uint16_t photometric = 0;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t fill_order = FILLORDER_MSB2LSB;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  uint32_t group4_options = 0;
  TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width_);
  TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height_);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits_);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_FILLORDER, &fill_order);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
  if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
    Fail("the TIFF file does not say whether 0 is white or black");
  if (compression == COMPRESSION_CCITTFAX4)
    TIFFGetField(tiff_, TIFFTAG_GROUP4OPTIONS, &group4_options);

  if (width_ == 0 || height_ == 0)
    Fail("the TIFF image has no pixels");
  CheckInputPageSize("TIFF", width_, height_, max_pixels, input_.name());
  bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  bool depth_known = bits_ == 1 || bits_ == 2 || bits_ == 4 || bits_ == 8 || bits_ == 16;
  if (!grey || samples != 1 || !depth_known)
    Fail("not a bilevel or grey TIFF (it has " + std::to_string(samples) + " sample(s) of " +
         std::to_string(bits_) + " bit(s), photometric " + std::to_string(photometric) + ")");
  placement_ = LayoutOfTiffOrientation(orientation);
  white_is_zero_ = photometric == PHOTOMETRIC_MINISWHITE;
  tiled_ = TIFFIsTiled(tiff_) != 0;
  // libtiff counts a tiled image as one strip.
  coded_as_cals_ = compression == COMPRESSION_CCITTFAX4 && !tiled_ &&
                   TIFFNumberOfStrips(tiff_) == 1 && bits_ == 1 && white_is_zero_ &&
                   fill_order == FILLORDER_MSB2LSB && group4_options == 0 && !placement_.mirrored;

  float resolution = 0;
  uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tiff_, TIFFTAG_XRESOLUTION, &resolution) == 1 && resolution > 0) {
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_RESOLUTIONUNIT, &unit);
    double per_inch = unit == RESUNIT_CENTIMETER ? resolution * 2.54 : resolution;
    if (unit != RESUNIT_NONE && per_inch < 1e6)
      dots_per_inch_ = static_cast<int32_t>(std::lround(per_inch));
  }
  const char *description = nullptr;
  header_records_.clear();
  if (TIFFGetField(tiff_, TIFFTAG_IMAGEDESCRIPTION, &description) == 1 && description != nullptr)
    header_records_ = RecordsOfTiffDescription(description);
  tmsize_t scanline = TIFFScanlineSize(tiff_);
  if (scanline <= 0)
    Fail("the TIFF rows have no size");
  scanline_bytes_ = static_cast<std::size_t>(scanline);
  if (placement_.mirrored)
    mirrored_.assign(RowBytes(width_), 0);
  if (tiled_)
    PrepareTiles();
  else
    scanline_.assign(scanline_bytes_, 0);
}

void TiffReader::PrepareTiles() {
  TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tile_width_);
  TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tile_length_);
  uint64_t tile_bytes = TIFFTileSize64(tiff_);
  if (tile_width_ == 0 || tile_length_ == 0 || tile_bytes == 0)
    Fail("the TIFF tiles have no size");
  auto padded = [](uint32_t side) { return (uint64_t{side} + 15) / 16 * 16; };
  uint64_t padded_page_bytes = padded(width_) * padded(height_) * bits_ / 8;
  if (tile_bytes > std::max(padded_page_bytes, kAnyPageTileBytes))
    Fail("the TIFF tiles (" + std::to_string(tile_width_) + " x " + std::to_string(tile_length_) +
         ") are far larger than the page (" + std::to_string(width_) + " x " +
         std::to_string(height_) + ")");
  // Tiles are laid side by side a byte at a time.
  if (uint64_t{tile_width_} * bits_ % 8 != 0)
    Fail("TIFF tiles " + std::to_string(tile_width_) + " pixels wide do not end on a whole " +
         "byte (not supported)");
  tile_row_bytes_ = static_cast<std::size_t>(TIFFTileRowSize64(tiff_));
  uint64_t band_bytes = uint64_t{std::min(tile_length_, height_)} * scanline_bytes_;
  if (tile_bytes > kMaxTileRowBytes || band_bytes > kMaxTileRowBytes - tile_bytes)
    Fail("the TIFF tiles are too large to read a row of them at a time (" +
         std::to_string(tile_width_) + " x " + std::to_string(tile_length_) + ")");
  tile_.assign(static_cast<std::size_t>(tile_bytes), 0);
  tile_rows_.assign(static_cast<std::size_t>(band_bytes), 0);
}

void TiffReader::ReadRow(uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError(input_.name(), "read past the last row");
  const uint8_t *samples = StoredRow(next_row_);
  if (placement_.mirrored) {
    PackSamples(samples, mirrored_.data());
    MirrorRow(mirrored_.data(), row, width_);
  } else {
    PackSamples(samples, row);
  }
  ++next_row_;
}

const uint8_t *TiffReader::StoredRow(uint32_t y) {
  if (tiled_) {
    uint32_t top = y - y % tile_length_;
    if (!tile_rows_loaded_ || top != tile_rows_top_)
      LoadTileRow(top);
    return tile_rows_.data() + static_cast<std::size_t>(y - top) * scanline_bytes_;
  }
  messages_.Clear();
  int result = TIFFReadScanline(tiff_, scanline_.data(), y, 0);
  if (result < 0 || messages_.has_error() || messages_.has_warning())
    FailDamaged(y);
  return scanline_.data();
}

// Each tile's rows go to their place in the image's rows; the padding of
// the tiles at the right and at the bottom is left out.
void TiffReader::LoadTileRow(uint32_t top) {
  tile_rows_loaded_ = false; // until every tile of the row is in
  uint32_t rows = std::min(tile_length_, height_ - top);
  for (uint32_t x = 0; x < width_; x += tile_width_) {
    messages_.Clear();
    tmsize_t result = TIFFReadTile(tiff_, tile_.data(), x, top, 0, 0);
    if (result < 0 || messages_.has_error() || messages_.has_warning())
      FailDamaged(top);
    std::size_t offset = static_cast<std::size_t>(x / tile_width_) * tile_row_bytes_;
    std::size_t bytes = std::min(tile_row_bytes_, scanline_bytes_ - offset);
    for (uint32_t r = 0; r < rows; ++r)
      std::memcpy(tile_rows_.data() + static_cast<std::size_t>(r) * scanline_bytes_ + offset,
                  tile_.data() + static_cast<std::size_t>(r) * tile_row_bytes_, bytes);
  }
  tile_rows_top_ = top;
  tile_rows_loaded_ = true;
}

void TiffReader::PackSamples(const uint8_t *samples, uint8_t *row) const {
  std::size_t bytes = RowBytes(width_);
  if (bits_ == 1) {
    for (std::size_t i = 0; i < bytes; ++i)
      row[i] = white_is_zero_ ? samples[i] : static_cast<uint8_t>(~samples[i]);
  } else {
    // Ink where the grey is darker than the middle.
    std::memset(row, 0, bytes);
    unsigned top = (1u << bits_) - 1;
    for (uint32_t x = 0; x < width_; ++x) {
      unsigned level;
      if (bits_ == 16) {
        uint16_t sample;
        std::memcpy(&sample, samples + static_cast<std::size_t>(x) * 2, 2);
        level = sample;
      } else {
        std::size_t bit = static_cast<std::size_t>(x) * bits_;
        level = (samples[bit / 8] >> (8 - bits_ - bit % 8)) & top;
      }
      unsigned brightness = white_is_zero_ ? top - level : level;
      if (IsInkLevel(brightness, top))
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  ClearPadding(row, width_);
}

void TiffReader::CopyCodedBytes(const std::function<void(const uint8_t *, std::size_t)> &sink) {
  uint64_t offset = TIFFGetStrileOffset(tiff_, 0);
  uint64_t count = TIFFGetStrileByteCount(tiff_, 0);
  if (count == 0 || offset + count > input_.Size())
    Fail("the TIFF strip lies outside the file");
  input_.Seek(offset);
  std::vector<uint8_t> chunk(kCopyChunk);
  while (count > 0) {
    std::size_t piece = static_cast<std::size_t>(std::min<uint64_t>(count, chunk.size()));
    if (input_.Read(chunk.data(), piece) != piece)
      Fail("the TIFF strip ends early");
    sink(chunk.data(), piece);
    count -= piece;
  }
}

// A failed read reaches libtiff as a short one (nothing read), never as -1:
// libtiff 4.5 clears the rest of its buffer from the count it gets back, so
// -1 would make it write one byte before the buffer. The failure is kept
// and thrown once libtiff has returned.
tmsize_t TiffReader::ReadProc(thandle_t self, void *buffer, tmsize_t size) {
  auto reader = static_cast<TiffReader *>(self);
  if (size <= 0 || reader->read_failure_)
    return 0;
  try {
    return static_cast<tmsize_t>(reader->input_.Read(buffer, static_cast<std::size_t>(size)));
  } catch (...) {
    reader->read_failure_ = std::current_exception();
    return 0;
  }
}

tmsize_t TiffReader::WriteProc(thandle_t, void *, tmsize_t) { return -1; }

toff_t TiffReader::SeekProc(thandle_t self, toff_t offset, int whence) {
  auto reader = static_cast<TiffReader *>(self);
  try {
    uint64_t base = whence == SEEK_SET   ? 0
                    : whence == SEEK_CUR ? reader->input_.Tell()
                                         : reader->input_.Size();
    uint64_t target = base + offset;
    reader->input_.Seek(target);
    return target;
  } catch (...) {
    reader->read_failure_ = std::current_exception();
    return static_cast<toff_t>(-1);
  }
}

int TiffReader::CloseProc(thandle_t) { return 0; }

toff_t TiffReader::SizeProc(thandle_t self) {
  auto reader = static_cast<TiffReader *>(self);
  try {
    return reader->input_.Size();
  } catch (...) {
    reader->read_failure_ = std::current_exception();
    return 0;
  }
}

int TiffReader::MapProc(thandle_t, void **, toff_t *) { return 0; }

void TiffReader::UnmapProc(thandle_t, void *, toff_t) {}

} // namespace calstool
