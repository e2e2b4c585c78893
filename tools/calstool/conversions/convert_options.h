// What a conversion is asked for beyond its files, with the defaults a
// convert without options has.
#pragma once

#include "cals/page_reading.h"
#include "formats/pdf_content_budget.h"
#include "io/names.h"
#include "io/output_place.h"
#include "raster/pixel_limit.h"

#include <cstdint>
#include <optional>

namespace calstool {

// The box a thumbnail is scaled down to fit.
struct FitBox {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct ConvertOptions {
  PageReadOptions page;                    // how a CALS input's header is read
  std::optional<int> dpi;                  // the density written, in place of the input's
  std::optional<int> rotate;               // the turn written to CALS, in place of the input's
  uint64_t max_pixels = kDefaultMaxPixels; // a page decoded may be no larger
  PdfContentBudget pdf_content;            // from PDF: each page's walk
  bool verify = true;                      // to PDF: each page decoded to check it
  bool pdfa = false;                       // to PDF: PDF/A-1b
  std::optional<FitBox> fit;               // to PNG: a thumbnail fitted into the box
  // Many files at once: the kind every input becomes, and whether an
  // output there already is kept.
  FileKind to = FileKind::Unknown;
  bool keep_existing = false;
  // The threads one file's own work may use (a PNG's deflate): 0 for one
  // per core.
  unsigned page_threads = 0;
  // Whether a link found where an output goes is replaced or written
  // through (io/output_place.h): a run into a folder of its own replaces
  // them, as they are not the user's choice of where a page goes.
  LinksAtOutputs links_at_outputs = LinksAtOutputs::WrittenThrough;
};

} // namespace calstool
