// The conversions between CALS and the other formats, one per file. Each
// reads its input, writes its output through an OutputTarget (so a failed
// run leaves nothing behind) and throws ToolError on failure.
#pragma once

#include "cals/cals_reader.h"
#include "conversions/coded_copy.h"
#include "conversions/convert_options.h"
#include "conversions/page_outputs.h"
#include "driver/driver.h"
#include "io/names.h"
#include "raster/raster.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace calstool {

// CALS decoded and shown upright (as page.layout says) as a PNG or PBM
// (kind); a page of more than max_pixels is refused before decoding. A
// PNG's data is deflated on up to png_threads threads.
void CalsToRaster(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                  FileKind kind, uint64_t max_pixels, unsigned png_threads,
                  const std::string &out, LinksAtOutputs links);
// CALS copied through a second document: the coded data unchanged.
void CalsToCals(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                const std::string &out, LinksAtOutputs links);
// A mirrored CALS page copied to CALS. The driver writes a turn only
// ("ppp,270"), so the coded bytes cannot stay: the page is decoded, each row
// mirrored back and coded again, and stored with the page's turn, row by
// row. A page of more than max_pixels is refused before decoding.
void MirroredCalsToCals(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                        uint64_t max_pixels, const std::string &out, LinksAtOutputs links);
// A page's rows as a raster holds them, to be written as CALS.
struct RasterPage {
  explicit RasterPage(RowSource &source) : rows(source) {}

  RowSource &rows;
  int rotation = 0;          // the turn (counter-clockwise) that shows the rows upright
  int32_t dots_per_inch = 0; // its density; 300 is written when it is not 1 to 9999
  // The 16 records of the CALS header the page came from, put back as
  // RestoreHeaderRecords does; none for calstool's own header.
  std::vector<std::string> header_records;
  // The rows' own Group 4 coded bytes, copied in place of coding them when
  // the page is stored as it lies; empty when there are none.
  std::function<void(const ByteSink &)> coded_bytes;
};
// raster coded in Group 4 (or its coded bytes copied) and written as CALS,
// turned by options.rotate in place of its own rotation, at options.dpi in
// place of its density. Throws ToolError; nothing is left at out then.
void RasterPageToCals(const Driver &driver, const ConvertOptions &options, RasterPage &raster,
                      const std::string &out);
// A PNG or PBM (in_kind) thresholded, coded in Group 4 and written as
// CALS, turned as options say. TIFF input goes through
// conversions/tiff_conversions.h.
void RasterToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
                  FileKind in_kind, const std::string &out);

} // namespace calstool
