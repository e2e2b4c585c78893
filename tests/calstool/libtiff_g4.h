// libtiff's Group 4 coding of pages held in memory, as an oracle for the
// tool's own decoder and encoder: a one-strip TIFF file in memory that
// libtiff writes and reads through its client procedures.
#pragma once

#include "codec/tiff_messages.h"
#include "raster/raster.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace calstool_test {

// A TIFF file held in memory, for libtiff's client procedures.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  uint64_t offset = 0;

  static tmsize_t Read(thandle_t self, void *buffer, tmsize_t size) {
    auto file = static_cast<MemoryFile *>(self);
    uint64_t left = file->bytes.size() - std::min<uint64_t>(file->offset, file->bytes.size());
    uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size), left);
    if (count > 0)
      std::memcpy(buffer, file->bytes.data() + file->offset, count);
    file->offset += count;
    return static_cast<tmsize_t>(count);
  }
  static tmsize_t Write(thandle_t self, void *buffer, tmsize_t size) {
    auto file = static_cast<MemoryFile *>(self);
    uint64_t end = file->offset + static_cast<uint64_t>(size);
    if (end > file->bytes.size())
      file->bytes.resize(end);
    if (size > 0)
      std::memcpy(file->bytes.data() + file->offset, buffer, static_cast<std::size_t>(size));
    file->offset = end;
    return size;
  }
  static toff_t Seek(thandle_t self, toff_t offset, int whence) {
    auto file = static_cast<MemoryFile *>(self);
    file->offset = whence == SEEK_SET   ? offset
                   : whence == SEEK_CUR ? file->offset + offset
                                        : file->bytes.size() + offset;
    return file->offset;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t self) { return static_cast<MemoryFile *>(self)->bytes.size(); }
  static int Map(thandle_t, void **, toff_t *) { return 0; }
  static void Unmap(thandle_t, void *, toff_t) {}

  TIFF *Open(const char *mode, const calstool::TiffMessages &messages) {
    offset = 0;
    return TIFFClientOpenExt("memory", mode, this, &Read, &Write, &Seek, &Close, &Size, &Map,
                             &Unmap, messages.options());
  }
};

inline void SetFields(TIFF *tiff, uint32_t width, uint32_t height) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tiff, TIFFTAG_GROUP4OPTIONS, 0);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
}

// The rows libtiff decodes from a page's coded data, and where it stopped:
// an error or a warning (libtiff warns of data that ends early and fills
// the rest) ends the rows at the row it concerns.
struct LibtiffRows {
  uint32_t good_rows = 0;
  std::vector<uint8_t> rows; // good_rows packed rows
  std::string failure;
};

// A one-strip Group 4 TIFF file of width x height pixels whose strip is
// the coded data as given.
inline MemoryFile TiffOfStrip(const std::vector<uint8_t> &coded, uint32_t width, uint32_t height) {
  calstool::TiffMessages messages;
  MemoryFile file;
  TIFF *tiff = file.Open("w", messages);
  if (tiff == nullptr)
    return file;
  SetFields(tiff, width, height);
  TIFFWriteRawStrip(tiff, 0, const_cast<uint8_t *>(coded.data()),
                    static_cast<tmsize_t>(coded.size()));
  TIFFClose(tiff);
  return file;
}

// The coded data libtiff writes for a page of packed rows (its one
// strip's bytes); empty when libtiff fails.
inline std::vector<uint8_t> EncodeWithLibtiff(const std::vector<uint8_t> &rows, uint32_t width,
                                              uint32_t height) {
  calstool::TiffMessages messages;
  MemoryFile file;
  TIFF *tiff = file.Open("w", messages);
  if (tiff == nullptr)
    return {};
  SetFields(tiff, width, height);
  std::vector<uint8_t> row(calstool::RowBytes(width));
  bool written = true;
  for (uint32_t y = 0; y < height && written; ++y) {
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * row.size()), row.size(),
                row.begin());
    written = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
  }
  TIFFClose(tiff);
  std::vector<uint8_t> strip;
  tiff = written ? file.Open("r", messages) : nullptr;
  if (tiff == nullptr)
    return strip;
  strip.resize(static_cast<std::size_t>(TIFFRawStripSize(tiff, 0)));
  if (TIFFReadRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size())) !=
      static_cast<tmsize_t>(strip.size()))
    strip.clear();
  TIFFClose(tiff);
  return strip;
}

inline LibtiffRows DecodeWithLibtiff(const std::vector<uint8_t> &coded, uint32_t width,
                                     uint32_t height) {
  MemoryFile file = TiffOfStrip(coded, width, height);
  calstool::TiffMessages messages;
  LibtiffRows decoded;
  TIFF *tiff = file.Open("r", messages);
  if (tiff == nullptr)
    return decoded;
  std::vector<uint8_t> row(calstool::RowBytes(width));
  for (uint32_t y = 0; y < height; ++y) {
    messages.Clear();
    if (TIFFReadScanline(tiff, row.data(), y, 0) < 0 || messages.has_error() ||
        messages.has_warning()) {
      decoded.failure = messages.first();
      break;
    }
    calstool::ClearPadding(row.data(), width);
    decoded.rows.insert(decoded.rows.end(), row.begin(), row.end());
    ++decoded.good_rows;
  }
  TIFFClose(tiff);
  return decoded;
}

} // namespace calstool_test
