#include "formats/png_file.h"

#include "driver/tool_error.h"
#include "formats/input_page_size.h"
#include "raster/grey_threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace calstool {

namespace {

// Speed over the last percent of size: bilevel rows compress well anyway,
// and thumbnails are small. On drawings' bilevel rows zlib's level 4
// measures both faster and smaller than its 3. Their thumbnails at level
// 1, rows as they are (below), come out a third faster and smaller than at
// 3 with each row told as its change from the one above.
constexpr int kCompressionLevel = 1;
constexpr int kBilevelCompressionLevel = 4;

// What libpng may hold for the chunks around the image: at most this many
// text, palette-suggestion and unknown chunks, and at most this much for
// any one chunk (or its decompressed text or profile).
constexpr png_uint_32 kMaxCachedChunks = 128;
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
// Chunks that carry nothing the reader uses, and that libpng would take in
// whole at whatever length they claim (its chunk limit leaves text out):
// they are skipped unread, as are the chunks it does not know. Each name
// is four letters and a NUL.
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0sPLT\0eXIf\0pCAL\0sCAL";
constexpr int kSkippedChunkCount = sizeof kSkippedChunks / 5;

void OnError(png_structp png, png_const_charp message) {
  auto failure = static_cast<PngFailure *>(png_get_error_ptr(png));
  std::snprintf(failure->text, sizeof failure->text, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The guarded calls: each returns false when libpng failed inside it. They
// hold nothing that a long jump out of them would leak.
struct ReadSetup {
  png_uint_32 width;
  png_uint_32 height;
  int channels;
  bool bilevel; // 1-bit grey, read as it is with black as 1
  int interlace;
  png_uint_32 pixels_per_metre; // 0 when the file gives no resolution
};

// Reads the chunks up to the image data. libpng sizes nothing from the
// header here: its row buffers come with png_read_update_info, after the
// caller has checked the size.
bool GuardedReadInfo(png_structp png, png_infop info, ReadSetup *setup) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, &setup->width, &setup->height, nullptr, nullptr, &setup->interlace,
               nullptr, nullptr);
  return true;
}

// Asks libpng for grey (and alpha) of at most 8 bits, or for the bits of a
// bilevel file as they are.
bool GuardedPrepareRows(png_structp png, png_infop info, ReadSetup *setup) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  int depth = png_get_bit_depth(png, info);
  int colour = png_get_color_type(png, info);
  setup->bilevel =
      colour == PNG_COLOR_TYPE_GRAY && depth == 1 && png_get_valid(png, info, PNG_INFO_tRNS) == 0;
  if (setup->bilevel)
    png_set_invert_mono(png);
  if (colour == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8 && !setup->bilevel)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  if (depth == 16)
    png_set_strip_16(png);
  if ((colour & PNG_COLOR_MASK_COLOR) != 0)
    png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  png_read_update_info(png, info);
  setup->channels = png_get_channels(png, info);
  png_uint_32 x = 0;
  png_uint_32 y = 0;
  int unit = 0;
  setup->pixels_per_metre = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER)
    setup->pixels_per_metre = x;
  return true;
}

bool GuardedReadRow(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_read_row(png, row, nullptr);
  return true;
}

bool GuardedWriteHeader(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
                        png_uint_32 pixels_per_metre, PngRows rows) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  bool bilevel = rows == PngRows::Bilevel;
  png_set_IHDR(png, info, width, height, bilevel ? 1 : 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (pixels_per_metre != 0)
    png_set_pHYs(png, info, pixels_per_metre, pixels_per_metre, PNG_RESOLUTION_METER);
  png_set_compression_level(png, kCompressionLevel);
  // A drawing's thumbnail is fine lines in grey, which compress worse told
  // as each row's change from the row above than as they are (by 10% on
  // dense drawings). Bilevel rows go as they are too, through the writer's
  // own image data.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  return true;
}

// A chunk of the writer's own: the image data of bilevel rows, and the end.
bool GuardedWriteChunk(png_structp png, const char *name, const uint8_t *data, std::size_t size) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, size);
  return true;
}

bool GuardedWriteRow(png_structp png, png_const_bytep row) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_write_row(png, row);
  return true;
}

bool GuardedWriteEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_write_end(png, info);
  return true;
}

} // namespace

PngReader::PngReader(ByteInput &input, uint64_t max_pixels)
    : input_(input), max_pixels_(max_pixels) {
  try {
    Begin();
  } catch (...) {
    End(); // no destructor runs after a constructor throws
    throw;
  }
}

PngReader::~PngReader() { End(); }

void PngReader::ReadData(png_structp png, png_bytep data, std::size_t length) {
  auto self = static_cast<PngReader *>(png_get_io_ptr(png));
  bool complete = false;
  try {
    complete = self->input_.Read(data, length) == length;
  } catch (...) {
    self->read_failure_ = std::current_exception();
  }
  if (!complete)
    png_error(png, "the PNG data ends early");
}

void PngReader::Fail(const char *what) {
  if (read_failure_)
    std::rethrow_exception(read_failure_);
  throw ToolError(input_.name(), Detailed(what, failure_.text));
}

// The sides are checked here, against the CALS limit and the pixel cap,
// between the header and the first allocation sized from it; libpng's own
// limit on them is lifted so that it does not refuse first in words that
// name no limit. Its limits on the other chunks stay tight.
void PngReader::Begin() {
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure_, &OnError, &OnWarning);
  if (png_ == nullptr)
    throw std::bad_alloc();
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr)
    throw std::bad_alloc();
  png_set_read_fn(png_, this, &ReadData);
  png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_cache_max(png_, kMaxCachedChunks);
  png_set_chunk_malloc_max(png_, kMaxChunkBytes);
  png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  ReadSetup setup{};
  if (!GuardedReadInfo(png_, info_, &setup))
    Fail("not a readable PNG file");
  CheckInputPageSize("PNG", setup.width, setup.height, max_pixels_, input_.name());
  if (!GuardedPrepareRows(png_, info_, &setup))
    Fail("not a readable PNG file");
  width_ = setup.width;
  height_ = setup.height;
  channels_ = setup.channels;
  bilevel_ = setup.bilevel;
  interlaced_ = setup.interlace != PNG_INTERLACE_NONE;
  dots_per_inch_ =
      static_cast<int32_t>(std::lround(static_cast<double>(setup.pixels_per_metre) * 0.0254));
  grey_.assign(bilevel_ ? RowBytes(width_)
                        : static_cast<std::size_t>(width_) * static_cast<std::size_t>(channels_),
               0);
  if (interlaced_)
    ReadInterlaced();
}

void PngReader::End() {
  if (png_ != nullptr)
    png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr);
  png_ = nullptr;
  info_ = nullptr;
}

void PngReader::Threshold(const uint8_t *grey, uint8_t *row, uint32_t pixels) const {
  if (bilevel_) {
    std::memcpy(row, grey, RowBytes(pixels));
    ClearPadding(row, pixels);
    return;
  }
  std::memset(row, 0, RowBytes(pixels));
  for (uint32_t x = 0; x < pixels; ++x) {
    unsigned level = grey[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels_)];
    if (channels_ == 2) { // over white paper
      unsigned alpha = grey[static_cast<std::size_t>(x) * 2 + 1];
      level = (level * alpha + 255 * (255 - alpha) + 127) / 255;
    }
    if (IsInkLevel(level, 255))
      row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
}

// Adam7 sends a page in seven passes over it: the page is gathered whole,
// one bit per pixel, before its first row can go out. The first pass has
// one row in each band of eight rows and comes first, so a band is made
// only when data for it has come: memory follows what the file holds, not
// what its header claims.
void PngReader::ReadInterlaced() {
  std::size_t bytes = RowBytes(width_);
  std::vector<uint8_t> pass_row(bytes);
  for (int pass = 0; pass < 7; ++pass) {
    uint32_t columns = PNG_PASS_COLS(width_, pass);
    uint32_t rows = PNG_PASS_ROWS(height_, pass);
    if (columns == 0 || rows == 0)
      continue;
    for (uint32_t r = 0; r < rows; ++r) {
      if (!GuardedReadRow(png_, grey_.data()))
        Fail("the PNG data is damaged or cut short");
      uint32_t y = PNG_ROW_FROM_PASS_ROW(r, pass);
      if (pass == 0) {
        uint32_t band_rows = std::min<uint32_t>(8, height_ - y);
        bands_.push_back(std::make_unique<uint8_t[]>(band_rows * bytes));
      }
      Threshold(grey_.data(), pass_row.data(), columns);
      uint8_t *row = InterlacedRow(y);
      for (uint32_t i = 0; i < columns; ++i) {
        if ((pass_row[i / 8] & (0x80 >> (i % 8))) == 0)
          continue;
        uint32_t x = PNG_COL_FROM_PASS_COL(i, pass);
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
}

uint8_t *PngReader::InterlacedRow(uint32_t y) {
  return bands_[y / 8].get() + static_cast<std::size_t>(y % 8) * RowBytes(width_);
}

void PngReader::ReadRow(uint8_t *row) {
  if (next_row_ >= height_)
    throw ToolError(input_.name(), "read past the last row");
  if (interlaced_) {
    std::memcpy(row, InterlacedRow(next_row_), RowBytes(width_));
  } else {
    if (!GuardedReadRow(png_, grey_.data()))
      Fail("the PNG data is damaged or cut short");
    Threshold(grey_.data(), row, width_);
  }
  ++next_row_;
}

PngWriter::PngWriter(ByteOutput &output, uint32_t width, uint32_t height, int32_t dpi,
                     std::string subject, PngRows rows, unsigned threads)
    : output_(output), subject_(std::move(subject)) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure_, &OnError, &OnWarning);
  if (png_ == nullptr)
    throw std::bad_alloc();
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr) {
    png_destroy_write_struct(&png_, nullptr);
    throw std::bad_alloc();
  }
  png_set_write_fn(png_, this, &WriteData, &FlushData);
  auto pixels_per_metre = static_cast<png_uint_32>(dpi > 0 ? std::lround(dpi / 0.0254) : 0);
  if (!GuardedWriteHeader(png_, info_, width, height, pixels_per_metre, rows)) {
    png_destroy_write_struct(&png_, &info_); // no destructor runs after a constructor throws
    png_ = nullptr;
    Fail("cannot write the PNG header");
  }
  if (rows == PngRows::Bilevel) {
    filtered_row_.assign(1 + RowBytes(width), 0); // filter 0: the row as it is
    image_data_ = std::make_unique<BandedDeflate>(
        [this](const uint8_t *bytes, std::size_t size) { WriteChunk("IDAT", bytes, size); },
        threads, kBilevelCompressionLevel, subject_);
  }
}

PngWriter::~PngWriter() {
  if (png_ != nullptr)
    png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
}

void PngWriter::WriteData(png_structp png, png_bytep data, std::size_t length) {
  auto self = static_cast<PngWriter *>(png_get_io_ptr(png));
  try {
    self->output_.Write(data, length);
    return;
  } catch (...) {
    self->write_failure_ = std::current_exception();
  }
  png_error(png, "writing failed");
}

// The output is flushed once, when it is closed.
void PngWriter::FlushData(png_structp) {}

void PngWriter::Fail(const char *what) {
  if (write_failure_)
    std::rethrow_exception(write_failure_);
  throw ToolError(subject_, Detailed(what, failure_.text));
}

void PngWriter::WriteChunk(const char *name, const uint8_t *data, std::size_t size) {
  if (!GuardedWriteChunk(png_, name, data, size))
    Fail("writing the PNG failed");
}

// A bilevel row goes out inverted: PNG's 0 is black, ours is paper.
void PngWriter::WriteRow(const uint8_t *row) {
  if (image_data_ == nullptr) {
    if (!GuardedWriteRow(png_, row))
      Fail("writing the PNG failed");
    return;
  }
  for (std::size_t i = 1; i < filtered_row_.size(); ++i)
    filtered_row_[i] = static_cast<uint8_t>(~row[i - 1]);
  image_data_->Write(filtered_row_.data(), filtered_row_.size());
}

void PngWriter::Finish() {
  if (image_data_ == nullptr) {
    if (!GuardedWriteEnd(png_, info_))
      Fail("writing the PNG failed");
    return;
  }
  image_data_->Finish();
  WriteChunk("IEND", nullptr, 0);
}

} // namespace calstool
