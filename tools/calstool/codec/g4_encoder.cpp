#include "codec/g4_encoder.h"

#include "driver/tool_error.h"
#include "raster/raster.h"

#include <algorithm>
#include <cstring>

namespace calstool {

namespace {

constexpr uint8_t kHeaderSize = 8; // the container's header
constexpr tmsize_t kEncoderBuffer = 64 * 1024;

// Where a seek lands, or -1 for a place before the start.
int64_t SeekTarget(uint64_t offset, int whence, uint64_t current, uint64_t size) {
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(current)
                                      : static_cast<int64_t>(size);
  int64_t target = base + static_cast<int64_t>(offset);
  return target < 0 ? -1 : target;
}

} // namespace

G4Encoder::G4Encoder(uint32_t width, uint32_t height, Sink sink, std::string subject)
    : width_(width), height_(height), sink_(std::move(sink)), subject_(std::move(subject)),
      scratch_(RowBytes(width)) {
  if (width == 0 || height == 0)
    throw ToolError(subject_, "the page has no pixels");
  tiff_ = TIFFClientOpenExt("coded data", "wl", this, &ReadProc, &WriteProc, &SeekProc, &CloseProc,
                            &SizeProc, &MapProc, &UnmapProc, messages_.options());
  if (tiff_ == nullptr)
    throw ToolError(subject_, "cannot start the Group 4 encoder: " + messages_.first());
  bool ok = TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, width) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, height) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, height) == 1 &&
            // A small coding buffer: the coded bytes leave as they come.
            TIFFWriteBufferSetup(tiff_, nullptr, kEncoderBuffer) == 1;
  if (!ok) {
    std::string text = messages_.first();
    coding_done_ = true;
    TIFFClose(tiff_); // no destructor runs after a constructor throws
    throw ToolError(subject_, Detailed("cannot set up the Group 4 encoder", text));
  }
}

G4Encoder::~G4Encoder() {
  if (tiff_ != nullptr) {
    coding_done_ = true; // what libtiff still writes is not wanted
    TIFFClose(tiff_);
  }
}

void G4Encoder::Check(bool ok, const char *what) {
  if (sink_failure_)
    std::rethrow_exception(sink_failure_);
  if (!ok || messages_.has_error())
    throw ToolError(subject_, Detailed(what, messages_.first()));
}

void G4Encoder::WriteRow(const uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError(subject_, "more rows than the page holds");
  std::memcpy(scratch_.data(), row, scratch_.size());
  ClearPadding(scratch_.data(), width_);
  messages_.Clear();
  int result = TIFFWriteScanline(tiff_, scratch_.data(), next_row_, 0);
  Check(result == 1, "the Group 4 encoder failed");
  ++next_row_;
}

void G4Encoder::Finish() {
  if (next_row_ != height_)
    throw ToolError(subject_, "the page ended before its last row");
  messages_.Clear();
  int flushed = TIFFFlushData(tiff_);
  Check(flushed == 1, "the Group 4 encoder failed at the end of the page");
  coding_done_ = true;
  TIFF *tiff = tiff_;
  tiff_ = nullptr;
  TIFFClose(tiff);
}

tmsize_t G4Encoder::ReadProc(thandle_t, void *, tmsize_t) { return 0; }

tmsize_t G4Encoder::WriteProc(thandle_t self, void *buffer, tmsize_t size) {
  auto encoder = static_cast<G4Encoder *>(self);
  if (size < 0)
    return -1;
  uint64_t start = encoder->offset_;
  encoder->offset_ += static_cast<uint64_t>(size);
  encoder->size_ = std::max(encoder->size_, encoder->offset_);
  if (encoder->coding_done_ || start < kHeaderSize)
    return size; // the container's header and directory
  if (encoder->data_end_ == 0)
    encoder->data_end_ = start;
  if (start != encoder->data_end_ || encoder->sink_failure_)
    return -1; // the strip must arrive in one run, in order
  try {
    encoder->sink_(static_cast<const uint8_t *>(buffer), static_cast<std::size_t>(size));
  } catch (...) {
    encoder->sink_failure_ = std::current_exception();
    return -1;
  }
  encoder->data_end_ += static_cast<uint64_t>(size);
  return size;
}

toff_t G4Encoder::SeekProc(thandle_t self, toff_t offset, int whence) {
  auto encoder = static_cast<G4Encoder *>(self);
  int64_t target = SeekTarget(offset, whence, encoder->offset_, encoder->size_);
  if (target < 0)
    return static_cast<toff_t>(-1);
  encoder->offset_ = static_cast<uint64_t>(target);
  return encoder->offset_;
}

int G4Encoder::CloseProc(thandle_t) { return 0; }

toff_t G4Encoder::SizeProc(thandle_t self) { return static_cast<G4Encoder *>(self)->size_; }

int G4Encoder::MapProc(thandle_t, void **, toff_t *) { return 0; }

void G4Encoder::UnmapProc(thandle_t, void *, toff_t) {}

} // namespace calstool
