// Group 4 (two-dimensional, ITU-T T.6) decoding of a page's coded data,
// row by row, as CALS Type 1 files and TIFF (Compression 4) store it: no
// uncompressed mode, an optional end-of-block code after the last row.
#pragma once

#include "codec/coded_bits.h"
#include "raster/raster.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace calstool {

// Where a page's coded bytes come from: in order, a piece at a time.
struct CodedInput {
  // Copies up to the count asked for; returns 0 at the end. May throw.
  std::function<std::size_t(uint8_t *, std::size_t)> read;
};

// What follows a page's last row in its coded data.
struct CodedDataEnd {
  // The bytes up to the end of the coded data: the last row, or the
  // end-of-block code when one follows it (or follows the extra rows).
  uint64_t coded_bytes = 0;
  bool end_of_block = false;
  // Whole rows past the page's height before the end of the data: the
  // header gives too few. 0 when what follows the last row does not decode
  // to the end as rows; then it counts as trailing bytes.
  uint64_t extra_rows = 0;
  uint64_t trailing_bytes = 0; // after coded_bytes
  bool trailing_zero = true;   // every trailing byte is 0
};

// The rows of a page decoded from its coded data as they are read. Memory
// is a fixed input buffer and two rows of changing elements (the row above
// and the row being decoded), whatever the amount of data. Data that is
// damaged or ends before the last row is an error naming the row, never
// rows of guesswork.
class G4Decoder : public RowSource {
public:
  // Reads the first piece of the data. Throws ToolError about subject for
  // a page without pixels or without data, or what the input throws.
  G4Decoder(CodedInput input, uint32_t width, uint32_t height, std::string subject);

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  // Throws ToolError, or what the input throws; once it has thrown, it
  // throws ToolError for every later call.
  void ReadRow(uint8_t *row) override;
  // Decodes the next row as ReadRow does, without making its pixels: the
  // work follows the row's changes, not its width.
  void SkipRow();
  // The changing elements of the row last read whole, left to right: even
  // entries start a black run, odd ones a white run, and the first entry
  // that is the width ends the row. Valid until the next row is read.
  const uint32_t *changes() const { return reference_.data() + kLead; }

  // The rows read whole so far; after a failure, the index of the row that
  // failed.
  uint32_t rows_read() const { return next_row_; }
  // The coded bytes the rows read so far took, up to a few bytes more
  // after a failure (those the failing row looked at).
  uint64_t bytes_decoded() const { return (BitsTaken() + 7) / 8; }
  // Once every row has been read: looks at the rest of the data, reading it
  // to its end. Throws ToolError before the last row, or what the input
  // throws.
  CodedDataEnd ReadToEnd();

private:
  // Before a row's changing elements, a 0: a step back from the first
  // change lands on it, and the search forward passes it, so no step checks
  // for the row's start.
  static constexpr std::size_t kLead = 1;

  void DecodeRow();
  uint64_t BitsTaken() const;
  bool AtEndOfBlock();
  bool OnlyZerosHeld(uint64_t data_end);
  void MakeRoom(std::size_t count);
  uint32_t Peek(int count);
  [[noreturn]] void Damaged(const char *reason) const;
  [[noreturn]] void BadCode(int64_t held, int lookup_bits) const;

  CodedBits bits_;
  CodedBits::Window window_;
  uint32_t width_;
  uint32_t height_;
  std::string subject_;
  // The changing elements of a row, left to right, after a lead 0: even
  // entries start a black run, odd ones a white run. Each ends with the
  // width four times, so that the search for b1 and b2 always ends inside
  // the row.
  std::vector<uint32_t> reference_;
  std::vector<uint32_t> coding_;
  uint32_t next_row_ = 0;
  bool failed_ = false; // the last row read failed
};

} // namespace calstool
