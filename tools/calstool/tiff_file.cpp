/*
 * Reads a TIFF's first image through libtiff and turns each row into one bit per pixel, 1 for ink.
 * The constructor opens the file over callbacks on the ByteInput, and ReadDirectory refuses the
 * layouts that ReadRow cannot handle, so ReadRow relies on the fields set there. An exception from
 * the input inside a callback is parked in read_failure_, and Fail rethrows it in place of its own
 * message.
 */
#include "tiff_file.h"

#include "tool_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace calstool {

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

} // namespace

// Only exact values match: a turn of 360 or -90 is not normalized and gives top-left.
uint16_t TiffOrientationOfRotation(int rotation) {
  switch (rotation) {
  case 90: return ORIENTATION_LEFTBOT; // row 0 at the left, column 0 at the bottom
  case 180: return ORIENTATION_BOTRIGHT;
  case 270: return ORIENTATION_RIGHTTOP; // row 0 at the right, column 0 at the top
  default: return ORIENTATION_TOPLEFT;
  }
}

int RotationOfTiffOrientation(uint16_t orientation) {
  switch (orientation) {
  case ORIENTATION_TOPLEFT: return 0;
  case ORIENTATION_LEFTBOT: return 90;
  case ORIENTATION_BOTRIGHT: return 180;
  case ORIENTATION_RIGHTTOP: return 270;
  default: return -1;
  }
}

TiffReader::TiffReader(ByteInput &input) : input_(input) {
  // The "m" turns memory mapping off, so all data comes through ReadProc. The callbacks get this
  // back as their handle and keep a reference to the input, which must outlive the reader.
  tiff_ = TIFFClientOpenExt(input_.name().c_str(), "rm", this, &ReadProc, &WriteProc, &SeekProc,
                            &CloseProc, &SizeProc, &MapProc, &UnmapProc, messages_.options());
  if (tiff_ == nullptr) {
    if (read_failure_)
      std::rethrow_exception(read_failure_);
    throw ToolError(input_.name(), "not a readable TIFF file (" + messages_.first() + ")");
  }
  try {
    ReadDirectory();
  } catch (...) {
    TIFFClose(tiff_); // no destructor runs after a constructor throws
    throw;
  }
}

TiffReader::~TiffReader() { TIFFClose(tiff_); }

void TiffReader::Fail(const std::string &problem) {
  // The input's own failure is the real cause; what libtiff made of it would mislead.
  if (read_failure_)
    std::rethrow_exception(read_failure_);
  throw ToolError(input_.name(), problem);
}

void TiffReader::ReadDirectory() {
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
  // This tag has no default, and a wrong guess would swap ink and paper.
  if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) != 1)
    Fail("the TIFF file does not say whether 0 is white or black");
  if (compression == COMPRESSION_CCITTFAX4)
    TIFFGetField(tiff_, TIFFTAG_GROUP4OPTIONS, &group4_options);

  // A missing width or length tag leaves the field at 0 and ends here too.
  if (width_ == 0 || height_ == 0)
    Fail("the TIFF image has no pixels");
  if (TIFFIsTiled(tiff_))
    Fail("tiled TIFF files are not supported (save it in strips)");
  bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  bool depth_known = bits_ == 1 || bits_ == 2 || bits_ == 4 || bits_ == 8 || bits_ == 16;
  if (!grey || samples != 1 || !depth_known)
    Fail("not a bilevel or grey TIFF (it has " + std::to_string(samples) + " sample(s) of " +
         std::to_string(bits_) + " bit(s), photometric " + std::to_string(photometric) + ")");
  rotation_ = RotationOfTiffOrientation(orientation);
  if (rotation_ < 0)
    Fail("a mirrored TIFF orientation (" + std::to_string(orientation) + ") is not supported");
  white_is_zero_ = photometric == PHOTOMETRIC_MINISWHITE;
  // All these must hold for the strip to be copied without decoding; otherwise the rows have to be
  // read through ReadRow.
  coded_as_cals_ = compression == COMPRESSION_CCITTFAX4 && TIFFNumberOfStrips(tiff_) == 1 &&
                   bits_ == 1 && white_is_zero_ && fill_order == FILLORDER_MSB2LSB &&
                   group4_options == 0;

  float resolution = 0;
  uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tiff_, TIFFTAG_XRESOLUTION, &resolution) == 1 && resolution > 0) {
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_RESOLUTIONUNIT, &unit);
    // 118.11 dots per centimetre become 300 per inch. A value of a million or more, or one without
    // a unit, leaves the resolution at 0, and the bound keeps the rounding within int32_t.
    double per_inch = unit == RESUNIT_CENTIMETER ? resolution * 2.54 : resolution;
    if (unit != RESUNIT_NONE && per_inch < 1e6)
      dots_per_inch_ = static_cast<int32_t>(std::lround(per_inch));
  }
  tmsize_t scanline = TIFFScanlineSize(tiff_);
  if (scanline <= 0)
    Fail("the TIFF rows have no size");
  scanline_.assign(static_cast<std::size_t>(scanline), 0);
}

void TiffReader::ReadRow(uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError(input_.name(), "read past the last row");
  // Messages from earlier calls must not condemn this row. A warning counts as damage as well,
  // since libtiff can report bad fax data that way and still return success.
  messages_.Clear();
  int result = TIFFReadScanline(tiff_, scanline_.data(), next_row_, 0);
  if (result < 0 || messages_.has_error() || messages_.has_warning())
    Fail("the TIFF data is damaged or cut short at row " + std::to_string(next_row_ + 1) + " of " +
         std::to_string(height_) + " (" + messages_.first() + ")");
  std::size_t bytes = RowBytes(width_);
  if (bits_ == 1) {
    for (std::size_t i = 0; i < bytes; ++i)
      row[i] = white_is_zero_ ? scanline_[i] : static_cast<uint8_t>(~scanline_[i]);
  } else {
    // Ink where the grey is darker than the middle.
    std::memset(row, 0, bytes);
    // With 8 bits top is 255: brightness 127 doubles to 254, under 256, and is ink, while 128 is
    // paper.
    unsigned top = (1u << bits_) - 1;
    for (uint32_t x = 0; x < width_; ++x) {
      unsigned level;
      if (bits_ == 16) {
        // libtiff hands over 16-bit samples in the machine's byte order, so they are copied whole.
        uint16_t sample;
        std::memcpy(&sample, scanline_.data() + static_cast<std::size_t>(x) * 2, 2);
        level = sample;
      } else {
        std::size_t bit = static_cast<std::size_t>(x) * bits_;
        // Samples are packed from the high bit down: with 2 bits, x = 5 starts at bit 10, so byte
        // 1 is shifted right by 4.
        level = (scanline_[bit / 8] >> (8 - bits_ - bit % 8)) & top;
      }
      unsigned brightness = white_is_zero_ ? top - level : level;
      if (brightness * 2 < top + 1)
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  // Inverting a row also flips the unused bits after its last pixel, which would otherwise count
  // as ink.
  ClearPadding(row, width_);
  ++next_row_;
}

// Copies strip 0 alone, so it gives the whole image only when coded_as_cals() is true. A strip of
// 150,000 bytes reaches sink in pieces of 65,536, 65,536 and 18,928.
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

// No exception may unwind through libtiff's C code, so it is stored here and libtiff sees -1, its
// sign of a failed read.
tmsize_t TiffReader::ReadProc(thandle_t self, void *buffer, tmsize_t size) {
  auto reader = static_cast<TiffReader *>(self);
  try {
    return static_cast<tmsize_t>(reader->input_.Read(buffer, static_cast<std::size_t>(size)));
  } catch (...) {
    reader->read_failure_ = std::current_exception();
    return -1;
  }
}

tmsize_t TiffReader::WriteProc(thandle_t, void *, tmsize_t) { return -1; }

toff_t TiffReader::SeekProc(thandle_t self, toff_t offset, int whence) {
  auto reader = static_cast<TiffReader *>(self);
  try {
    uint64_t base = whence == SEEK_SET   ? 0
                    : whence == SEEK_CUR ? reader->input_.Tell()
                                         : reader->input_.Size();
    // toff_t is unsigned, so a backward offset arrives wrapped and the sum wraps back: 100 and -20
    // give 80.
    uint64_t target = base + offset;
    reader->input_.Seek(target);
    return target;
  } catch (...) {
    reader->read_failure_ = std::current_exception();
    return static_cast<toff_t>(-1);
  }
}

// The input belongs to the caller, so TIFFClose leaves it open.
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

// 0 tells libtiff that the file cannot be mapped.
int TiffReader::MapProc(thandle_t, void **, toff_t *) { return 0; }

void TiffReader::UnmapProc(thandle_t, void *, toff_t) {}

} // namespace calstool
