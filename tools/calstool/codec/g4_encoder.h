// Group 4 encoding: each row coded against the row above (a white row
// above the first), with no end-of-line codes between rows; the
// end-of-block code (two end-of-line codes) follows the last row, and 0
// bits fill its last byte.
#pragma once

#include "codec/code_writer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace calstool {

// Encodes rows to Group 4 and hands the coded bytes to a sink as they come,
// in order. Its memory is two rows of changing elements and a buffer of
// fixed size, whatever the page's height.
class G4Encoder {
public:
  using Sink = CodeWriter::Sink;

  // Throws ToolError about subject. What the sink throws comes out of
  // WriteRow and Finish as it was thrown.
  G4Encoder(uint32_t width, uint32_t height, Sink sink, std::string subject);
  G4Encoder(const G4Encoder &) = delete;
  G4Encoder &operator=(const G4Encoder &) = delete;

  // row: RowBytes(width) bytes, packed, 1 black; the bits past the width
  // are not read as pixels.
  void WriteRow(const uint8_t *row);
  // Ends the coded data (its end-of-block code) after the last row.
  void Finish();

private:
  void CodeRow();
  void PutRun(uint32_t run, bool black);

  uint32_t width_;
  uint32_t height_;
  std::string subject_;
  CodeWriter writer_;
  // The changing elements of the row being coded and of the row above, as
  // FindChanges gives them.
  std::vector<uint32_t> coding_;
  std::vector<uint32_t> reference_;
  uint32_t next_row_ = 0;
};

} // namespace calstool
