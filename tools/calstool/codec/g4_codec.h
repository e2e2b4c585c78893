// CCITT Group 4 coding through libtiff. libtiff codes TIFF strips, so the
// coded bytes pass through a small TIFF container that exists only as the
// read and write procedures show it: a one-strip image whose strip is
// exactly the page's coded data.
#pragma once

#include "raster/raster.h"
#include "formats/tiff_messages.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <tiffio.h>
#include <vector>

namespace calstool {

// Where a page's coded bytes come from: their count, known before the
// first is read, then the bytes themselves in order, a piece at a time.
struct CodedInput {
  uint64_t size = 0;
  // Copies up to the count asked for; returns 0 at the end. May throw.
  std::function<std::size_t(uint8_t *, std::size_t)> read;
  // Starts again at the first byte. May throw.
  std::function<void()> rewind;
};

// Decodes a page's coded data row by row. The bytes reach libtiff through
// its read procedure as it asks for them, never copied whole by this class
// (libtiff 4.5 itself holds the strip it decodes). Data that is damaged or
// ends before the last row is an error, never rows of guesswork.
class G4Decoder : public RowSource {
public:
  // Throws ToolError about subject.
  G4Decoder(CodedInput input, uint32_t width, uint32_t height, std::string subject);
  ~G4Decoder() override;
  G4Decoder(const G4Decoder &) = delete;
  G4Decoder &operator=(const G4Decoder &) = delete;

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  // Throws ToolError, or what the input throws.
  void ReadRow(uint8_t *row) override;
  void Restart() override { next_row_ = 0; }

private:
  static tmsize_t ReadProc(thandle_t self, void *buffer, tmsize_t size);
  static tmsize_t WriteProc(thandle_t, void *, tmsize_t);
  static toff_t SeekProc(thandle_t self, toff_t offset, int whence);
  static int CloseProc(thandle_t);
  static toff_t SizeProc(thandle_t self);
  static int MapProc(thandle_t, void **, toff_t *);
  static void UnmapProc(thandle_t, void *, toff_t);

  std::size_t ReadCoded(uint8_t *buffer, std::size_t size);
  void RethrowInputFailure();

  // The container's header and directory; the coded data follows them.
  std::vector<uint8_t> front_;
  CodedInput input_;
  uint64_t offset_ = 0;   // where libtiff stands in the container
  uint64_t consumed_ = 0; // coded bytes taken from the input so far
  std::exception_ptr input_failure_;
  uint32_t width_;
  uint32_t height_;
  std::string subject_;
  TiffMessages messages_;
  TIFF *tiff_ = nullptr;
  uint32_t next_row_ = 0;
};

// Encodes rows to Group 4 and hands the coded bytes to a sink as they come,
// in order; the header of the container never reaches the sink.
class G4Encoder {
public:
  using Sink = std::function<void(const uint8_t *, std::size_t)>;

  // Throws ToolError about subject; so does a sink that fails.
  G4Encoder(uint32_t width, uint32_t height, Sink sink, std::string subject);
  ~G4Encoder();
  G4Encoder(const G4Encoder &) = delete;
  G4Encoder &operator=(const G4Encoder &) = delete;

  void WriteRow(const uint8_t *row);
  // Ends the coded data (its end-of-page code) after the last row.
  void Finish();

private:
  static tmsize_t ReadProc(thandle_t, void *, tmsize_t);
  static tmsize_t WriteProc(thandle_t self, void *buffer, tmsize_t size);
  static toff_t SeekProc(thandle_t self, toff_t offset, int whence);
  static int CloseProc(thandle_t);
  static toff_t SizeProc(thandle_t self);
  static int MapProc(thandle_t, void **, toff_t *);
  static void UnmapProc(thandle_t, void *, toff_t);

  void Check(bool ok, const char *what);

  uint32_t width_;
  uint32_t height_;
  Sink sink_;
  std::string subject_;
  TiffMessages messages_;
  TIFF *tiff_ = nullptr;
  std::vector<uint8_t> scratch_;
  uint32_t next_row_ = 0;
  // The container as libtiff sees it; only the strip's bytes are kept.
  uint64_t offset_ = 0;
  uint64_t size_ = 0;
  uint64_t data_end_ = 0; // where the next coded byte must land
  bool coding_done_ = false;
  std::exception_ptr sink_failure_;
};

} // namespace calstool
