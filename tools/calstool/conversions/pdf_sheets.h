// The first reading of the CALS inputs of a PDF: what each page is, read
// from its header, and the refusals that need no more than that. The
// program does it before the PDF module is loaded, so that the row check
// can start on what it found at once.
#pragma once

#include "cals/cals_reader.h"
#include "cals/page_attributes.h"
#include "conversions/convert_options.h"
#include "driver/driver.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

// One input, one page of the PDF.
struct PdfSheet {
  std::string name;
  PageAttributes page; // with the density the PDF is written at
  std::vector<std::string> header_records; // as written, for the metadata
  uint64_t copied_size = 0; // the coded bytes the writing put into the PDF
};

struct PdfSheetSet {
  std::vector<PdfSheet> sheets; // in the order of the inputs
  std::string title;            // printable; empty for none
  bool pdfa = false;
};

// Reads every input's header in order, as options say (density, the
// orientation rule, PDF/A, the pixel limit of the pages to be checked).
// The title is the first that a sheet names: its source document's id,
// else its figure's id. Throws ToolError naming the first input that fails.
PdfSheetSet ReadPdfSheets(const Driver &driver, const ConvertOptions &options,
                          const std::vector<std::string> &inputs);

// An input opened again, to be checked or copied, must still be what the
// first reading found: else a ToolError, not a page of other data.
void ExpectUnchanged(const CalsReader &reader, const PdfSheet &sheet);

} // namespace calstool
