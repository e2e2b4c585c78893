/*
 * Does Group 4 coding through libtiff without a TIFF file on disk. The decoder presents the coded
 * input as the single strip of a small TIFF whose header and directory it builds in memory; the
 * encoder has libtiff write a TIFF and passes only the strip's bytes to the sink. libtiff reaches
 * both objects through callbacks. An exception from the input or the sink is stored there, since
 * it must not unwind through libtiff's C code, and is thrown again once the libtiff call has
 * returned. Rows go strictly in order, and an encoded page is complete only after Finish.
 */
#include "codec/g4_codec.h"

#include "driver/tool_error.h"

#include <algorithm>
#include <cstring>

namespace calstool {

namespace {

constexpr uint8_t kHeaderSize = 8; // the container's header
constexpr tmsize_t kEncoderBuffer = 64 * 1024;

// Low byte first, as the "II" mark at the start of the header promises.
void Put16(std::vector<uint8_t> &out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// Writes one 12-byte directory entry with a count of 1, so the value sits in the entry itself and
// not at an offset.
void PutEntry(std::vector<uint8_t> &out, uint16_t tag, uint16_t type, uint32_t value) {
  Put16(out, tag);
  Put16(out, type);
  Put32(out, 1);
  // A SHORT takes the first two bytes of the four-byte value field; the rest is filled with 0.
  if (type == TIFF_SHORT) {
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, 0);
  } else {
    Put32(out, value);
  }
}

// Where a seek lands, or -1 for a place before the start.
int64_t SeekTarget(uint64_t offset, int whence, uint64_t current, uint64_t size) {
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(current)
                                      : static_cast<int64_t>(size);
  // A step back arrives as a huge unsigned offset and turns negative in the cast: from 100, an
  // offset of 2^64 - 10 leads to 90.
  int64_t target = base + static_cast<int64_t>(offset);
  return target < 0 ? -1 : target;
}

} // namespace

G4Decoder::G4Decoder(CodedInput input, uint32_t width, uint32_t height, std::string subject)
    : input_(std::move(input)), width_(width), height_(height), subject_(std::move(subject)) {
  if (input_.size == 0)
    throw ToolError(subject_, "the page holds no coded data");
  // Offsets in this kind of TIFF have 32 bits; the 1024 bytes held back leave room for the header
  // and directory in front of the data.
  if (input_.size > UINT32_MAX - 1024)
    throw ToolError(subject_, "the coded data is too large");
  // The header, then the directory at offset 8, then the strip.
  constexpr uint16_t kEntries = 9;
  // 8 + 2 + 9 * 12 + 4 = 122. It must equal the final size of front_, so another entry below means
  // raising kEntries too. The entries stand in ascending order of tag, as TIFF requires.
  constexpr uint32_t kDataStart = kHeaderSize + 2 + kEntries * 12 + 4;
  front_ = {'I', 'I', 42, 0, kHeaderSize, 0, 0, 0};
  Put16(front_, kEntries);
  PutEntry(front_, TIFFTAG_IMAGEWIDTH, TIFF_LONG, width);
  PutEntry(front_, TIFFTAG_IMAGELENGTH, TIFF_LONG, height);
  PutEntry(front_, TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1);
  PutEntry(front_, TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_CCITTFAX4);
  PutEntry(front_, TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISWHITE);
  PutEntry(front_, TIFFTAG_STRIPOFFSETS, TIFF_LONG, kDataStart);
  PutEntry(front_, TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1);
  PutEntry(front_, TIFFTAG_ROWSPERSTRIP, TIFF_LONG, height);
  PutEntry(front_, TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, static_cast<uint32_t>(input_.size));
  // No further directory follows.
  Put32(front_, 0);

  // front_ has to be complete by now, because opening already reads the header and directory
  // through ReadProc. The "m" turns memory mapping off. libtiff keeps this as its handle, so the
  // object must stay at the same address while the TIFF is open.
  tiff_ = TIFFClientOpenExt("coded data", "rm", this, &ReadProc, &WriteProc, &SeekProc,
                            &CloseProc, &SizeProc, &MapProc, &UnmapProc, messages_.options());
  if (tiff_ == nullptr)
    throw ToolError(subject_, "the Group 4 decoder refused the page: " + messages_.first());
  // libtiff fills a whole scanline of its own reckoning in ReadRow, so that size must match the
  // row buffers callers provide.
  if (TIFFScanlineSize(tiff_) != static_cast<tmsize_t>(RowBytes(width_))) {
    TIFFClose(tiff_); // no destructor runs after a constructor throws
    throw ToolError(subject_, "the Group 4 decoder cannot take a page this wide");
  }
}

G4Decoder::~G4Decoder() {
  if (tiff_ != nullptr)
    TIFFClose(tiff_);
}

void G4Decoder::ReadRow(uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError(subject_, "read past the last row");
  // Messages from earlier rows must not make this one fail.
  messages_.Clear();
  int result = TIFFReadScanline(tiff_, row, next_row_, 0);
  // Comes before the check of the result: a failed input also looks like data cut short, and the
  // caller should get the real cause.
  RethrowInputFailure();
  // A warning here means data that ends early or does not decode: the rows
  // from it on would be guesswork.
  if (result < 0 || messages_.has_error() || messages_.has_warning())
    throw ToolError(subject_, Detailed("the coded data is damaged or cut short at row " +
                                           std::to_string(next_row_ + 1) + " of " +
                                           std::to_string(height_),
                                       messages_.first()));
  ClearPadding(row, width_);
  ++next_row_;
}

void G4Decoder::RethrowInputFailure() {
  if (input_failure_) {
    std::exception_ptr failure = input_failure_;
    // Cleared before throwing, so that a later row does not raise the same failure again.
    input_failure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

// Coded bytes from strip offset offset_ - front_.size() on. The input is
// read in order; a step back starts it again and skips to the place.
std::size_t G4Decoder::ReadCoded(uint8_t *buffer, std::size_t size) {
  // ReadProc has moved offset_ past the front by the time it calls this, so the difference is not
  // negative: with a front of 122 bytes, offset 4218 is strip byte 4096.
  uint64_t wanted = offset_ - front_.size();
  if (wanted < consumed_) {
    input_.rewind();
    consumed_ = 0;
  }
  uint8_t skipped[4096];
  while (consumed_ < wanted) {
    std::size_t got = input_.read(
        skipped, static_cast<std::size_t>(std::min<uint64_t>(sizeof skipped, wanted - consumed_)));
    // The input ended before the wanted place; to libtiff this is the end of the file.
    if (got == 0)
      return 0;
    consumed_ += got;
  }
  std::size_t filled = 0;
  // The input may deliver less than asked for without being at its end; only 0 means that.
  while (filled < size) {
    std::size_t got = input_.read(buffer + filled, size - filled);
    if (got == 0)
      break;
    filled += got;
  }
  consumed_ += filled;
  return filled;
}

tmsize_t G4Decoder::ReadProc(thandle_t self, void *buffer, tmsize_t size) {
  auto decoder = static_cast<G4Decoder *>(self);
  uint64_t front = decoder->front_.size();
  uint64_t total = front + decoder->input_.size;
  // A seek may have gone past the end, which would make the subtraction below wrap around.
  if (size <= 0 || decoder->offset_ >= total)
    return 0;
  auto out = static_cast<uint8_t *>(buffer);
  std::size_t wanted = static_cast<std::size_t>(
      std::min<uint64_t>(static_cast<uint64_t>(size), total - decoder->offset_));
  std::size_t done = 0;
  // One request can span both parts: with a front of 122 bytes, 50 bytes from offset 100 are 22
  // from memory and 28 from the input.
  if (decoder->offset_ < front) {
    done = static_cast<std::size_t>(std::min<uint64_t>(wanted, front - decoder->offset_));
    std::memcpy(out, decoder->front_.data() + decoder->offset_, done);
    decoder->offset_ += done;
  }
  if (done < wanted) {
    try {
      std::size_t got = decoder->ReadCoded(out + done, wanted - done);
      decoder->offset_ += got;
      done += got;
    } catch (...) {
      // A short read, not -1: libtiff 4.5 clears the rest of its buffer
      // from the count returned, and -1 puts that one byte before it.
      decoder->input_failure_ = std::current_exception();
    }
  }
  return static_cast<tmsize_t>(done);
}

// The TIFF is open for reading only, so a write is answered as a failure.
tmsize_t G4Decoder::WriteProc(thandle_t, void *, tmsize_t) { return -1; }

toff_t G4Decoder::SeekProc(thandle_t self, toff_t offset, int whence) {
  auto decoder = static_cast<G4Decoder *>(self);
  int64_t target = SeekTarget(offset, whence, decoder->offset_, SizeProc(self));
  if (target < 0)
    return static_cast<toff_t>(-1);
  decoder->offset_ = static_cast<uint64_t>(target);
  return decoder->offset_;
}

// Nothing to release here: the input belongs to the decoder and outlives the TIFF handle.
int G4Decoder::CloseProc(thandle_t) { return 0; }

toff_t G4Decoder::SizeProc(thandle_t self) {
  auto decoder = static_cast<G4Decoder *>(self);
  return decoder->front_.size() + decoder->input_.size;
}

// Nothing is mapped: libtiff reads through ReadProc.
int G4Decoder::MapProc(thandle_t, void **, toff_t *) { return 0; }

void G4Decoder::UnmapProc(thandle_t, void *, toff_t) {}

G4Encoder::G4Encoder(uint32_t width, uint32_t height, Sink sink, std::string subject)
    : width_(width), height_(height), sink_(std::move(sink)), subject_(std::move(subject)),
      scratch_(RowBytes(width)) {
  if (width == 0 || height == 0)
    throw ToolError(subject_, "the page has no pixels");
  tiff_ = TIFFClientOpenExt("coded data", "wl", this, &ReadProc, &WriteProc, &SeekProc, &CloseProc,
                            &SizeProc, &MapProc, &UnmapProc, messages_.options());
  if (tiff_ == nullptr)
    throw ToolError(subject_, "cannot start the Group 4 encoder: " + messages_.first());
  // One strip for the whole height is what lets WriteProc insist on a single unbroken run of coded
  // bytes.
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
    // Makes WriteProc discard whatever closing still writes, so the sink gets nothing from a
    // failed set-up.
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

// The sink's exception goes first, because libtiff reports its own error as a result of it. It is
// kept after being thrown, so each later Check fails with it again.
void G4Encoder::Check(bool ok, const char *what) {
  if (sink_failure_)
    std::rethrow_exception(sink_failure_);
  if (!ok || messages_.has_error())
    throw ToolError(subject_, Detailed(what, messages_.first()));
}

void G4Encoder::WriteRow(const uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError(subject_, "more rows than the page holds");
  // The caller's row is const, so the bits past the width are cleared in a copy.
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
  // Brings out the coded bytes still buffered and the code that ends the data. This must happen
  // while coding_done_ is false, or WriteProc would drop them.
  int flushed = TIFFFlushData(tiff_);
  Check(flushed == 1, "the Group 4 encoder failed at the end of the page");
  // From here libtiff writes only the container's directory, which the sink must not see.
  coding_done_ = true;
  TIFF *tiff = tiff_;
  // Emptied before the close, so the destructor cannot close the same handle twice.
  tiff_ = nullptr;
  TIFFClose(tiff);
}

// Written bytes are not kept, so there is nothing to read back.
tmsize_t G4Encoder::ReadProc(thandle_t, void *, tmsize_t) { return 0; }

tmsize_t G4Encoder::WriteProc(thandle_t self, void *buffer, tmsize_t size) {
  auto encoder = static_cast<G4Encoder *>(self);
  if (size < 0)
    return -1;
  uint64_t start = encoder->offset_;
  encoder->offset_ += static_cast<uint64_t>(size);
  // Tracks the furthest byte written, so that seeks from the end land correctly although nothing
  // is stored.
  encoder->size_ = std::max(encoder->size_, encoder->offset_);
  if (encoder->coding_done_ || start < kHeaderSize)
    return size; // the container's header and directory
  // 0 can mark "no strip byte yet" because the strip cannot start inside the 8-byte header. A
  // first block of 65536 bytes at offset 8 moves data_end_ to 65544, where the next block has to
  // start.
  if (encoder->data_end_ == 0)
    encoder->data_end_ = start;
  if (start != encoder->data_end_ || encoder->sink_failure_)
    return -1; // the strip must arrive in one run, in order
  try {
    encoder->sink_(static_cast<const uint8_t *>(buffer), static_cast<std::size_t>(size));
  } catch (...) {
    encoder->sink_failure_ = std::current_exception();
    // Tells libtiff that the write failed, so that it stops and control returns to Check.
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
