// Group 4 encoding through libtiff. libtiff codes TIFF strips, so the
// coded bytes leave through a small TIFF container that exists only as the
// write procedures show it: a one-strip image whose strip is exactly the
// page's coded data.
#pragma once

#include "codec/tiff_messages.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <tiffio.h>
#include <vector>

namespace calstool {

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
