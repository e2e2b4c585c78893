// What the Group 4 decoder makes of some coded data, either making each
// row's pixels or only verifying the data: the rows it read whole, where
// it stopped and why, and what follows the last row. check and the row
// check before writing a PDF verify; conversions make the pixels. Both
// ways must come to the same outcome for any data.
#pragma once

#include "codec/g4_decoder.h"
#include "driver/tool_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace calstool_test {

struct DecodeOutcome {
  uint32_t rows_read = 0;
  uint64_t bytes_decoded = 0;
  std::string failure; // empty when every row and the rest of the data were read
  calstool::CodedDataEnd end;

  bool operator==(const DecodeOutcome &other) const {
    auto fields = [](const DecodeOutcome &o) {
      return std::tie(o.rows_read, o.bytes_decoded, o.failure, o.end.coded_bytes,
                      o.end.end_of_block, o.end.extra_rows, o.end.trailing_bytes,
                      o.end.trailing_zero);
    };
    return fields(*this) == fields(other);
  }
  std::string Describe() const {
    return std::to_string(rows_read) + " rows, " + std::to_string(bytes_decoded) +
           " bytes decoded, failure \"" + failure + "\", end " +
           std::to_string(end.coded_bytes) + "/" + std::to_string(end.end_of_block) + "/" +
           std::to_string(end.extra_rows) + "/" + std::to_string(end.trailing_bytes) + "/" +
           std::to_string(end.trailing_zero);
  }
};

// Decodes every row of the data, handed over in pieces of the given size,
// then reads what follows the last row; make_rows chooses ReadRow over
// SkipRow.
inline DecodeOutcome DecodeCoded(const std::vector<uint8_t> &coded, uint32_t width,
                                 uint32_t height, bool make_rows, std::size_t piece) {
  std::size_t next = 0;
  calstool::CodedInput input{[&](uint8_t *out, std::size_t size) {
    std::size_t count = std::min({size, piece, coded.size() - next});
    std::copy_n(coded.begin() + static_cast<std::ptrdiff_t>(next), count, out);
    next += count;
    return count;
  }};
  DecodeOutcome outcome;
  std::vector<uint8_t> row(make_rows ? calstool::RowBytes(width) : 0);
  std::optional<calstool::G4Decoder> decoder;
  try {
    decoder.emplace(input, width, height, "test");
    for (uint32_t y = 0; y < height; ++y)
      if (make_rows)
        decoder->ReadRow(row.data());
      else
        decoder->SkipRow();
    outcome.end = decoder->ReadToEnd();
  } catch (const calstool::ToolError &failure) {
    outcome.failure = failure.problem();
  }
  if (decoder) {
    outcome.rows_read = decoder->rows_read();
    outcome.bytes_decoded = decoder->bytes_decoded();
  }
  return outcome;
}

} // namespace calstool_test
