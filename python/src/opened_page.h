// A CALS page opened for Python: its header read once at open, its pixels
// decoded from the file each time they are asked for, so that a page
// object costs its header and nothing more. Nothing here touches Python:
// the binding releases the interpreter's lock around every call that reads
// or decodes.
#pragma once

#include "cals/cals_reader.h"
#include "cals/page_reading.h"
#include "conversions/decoded_page.h"
#include "driver/driver.h"
#include "driver/tool_error.h"
#include "held_bytes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ruzivoz_python {

// A page whose coded data breaks: the driver's reading of it as the tool
// tells it, and the stored row (from 0) where it breaks.
class DamagedPage : public calstool::ToolError {
public:
  DamagedPage(const calstool::ToolError &failure, std::optional<uint32_t> row)
      : ToolError(failure), row_(row) {}
  // None for a header that looks like CALS but that the driver refuses.
  std::optional<uint32_t> row() const { return row_; }

private:
  std::optional<uint32_t> row_;
};

struct PageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

class OpenedPage {
public:
  // Opens name (a path, file:// name, URL or mem: name) and reads its
  // header as options say; held keeps the bytes of a mem: name alive.
  // Throws ToolError, DamagedPage for a refused header that looks like CALS.
  OpenedPage(const calstool::Driver &driver, std::string name,
             const calstool::PageReadOptions &options, uint64_t max_pixels,
             std::shared_ptr<HeldBytes> held);

  const std::string &name() const { return name_; }
  const calstool::PageReading &reading() const { return reading_; }
  // The upright page's size: the stored one, its sides swapped for a
  // quarter turn.
  PageSize UprightSize() const;
  // The coded bytes after the header, counted on the first call.
  uint64_t CodedBytes();

  // Decodes the whole page into rows, one after another, each row_pitch
  // bytes apart: packed (raster/raster.h's order, 1 for ink) or one byte a
  // pixel (1 for ink), upright or as stored. Throws ToolError, DamagedPage.
  void Decode(uint8_t *rows, std::size_t row_pitch, bool upright, bool packed);
  // count stored rows from start, packed, into rows. Rows read in order go
  // on from where the last call stopped; a row before it decodes again from
  // the top. Throws ToolError, DamagedPage.
  void ReadStoredRows(uint32_t start, uint32_t count, uint8_t *rows);

private:
  // A reader and decoder of the page's data from its first row.
  struct Decoding {
    Decoding(const calstool::Driver &driver, const std::string &name) : reader(driver, name) {}
    calstool::CalsReader reader;
    std::optional<calstool::DecodedPage> page; // once the decoder has started
  };
  std::unique_ptr<Decoding> StartDecoding() const;

  const calstool::Driver &driver_;
  std::string name_;
  std::shared_ptr<HeldBytes> held_;
  calstool::PageReading reading_;
  uint64_t max_pixels_;
  std::mutex lock_; // the counted bytes and the rows' decoding
  std::optional<uint64_t> coded_bytes_;
  std::unique_ptr<Decoding> rows_; // ReadStoredRows's, where it stopped
};

} // namespace ruzivoz_python
