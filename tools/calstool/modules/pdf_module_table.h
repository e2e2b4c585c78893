// The PDF module's interface: the conversions to and from PDF, which alone
// need libqpdf, libjpeg, expat and LittleCMS, behind one C entry point
// that returns a table of functions. The module is built with the program
// from the same tree, so the records passed by pointer are the program's
// own; a module of another build is refused by its level and version
// before any of them is touched. No exception crosses the table: each
// function returns 0, or -1 with its failure reported (module_failure.h).
#pragma once

#include "conversions/convert_options.h"
#include "conversions/page_outputs.h"
#include "conversions/pdf_sheets.h"
#include "driver/driver.h"
#include "io/byte_output.h"
#include "io/interrupts.h"
#include "modules/module_failure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

// Raised whenever the table or a record it passes changes shape.
constexpr uint32_t kPdfModuleLevel = 2;

struct PdfModuleTable {
  uint32_t level;      // kPdfModuleLevel of the module's build
  const char *version; // CALSTOOL_VERSION of the module's build
  // conversions/cals_pdf_writing.h: output is the program's, which
  // closes it and commits the file.
  int32_t (*write_cals_pdf)(const Driver *driver, PdfSheetSet *set, ByteOutput *output,
                            const std::string *out, const CalstoolFailure *failure);
  int32_t (*pdf_to_cals)(const Driver *driver, const ConvertOptions *options,
                         const std::string *in, const std::string *out,
                         const CalstoolFailure *failure);
  // planned < 0: no page count was planned.
  int32_t (*pdf_pages_to_cals)(const Driver *driver, const ConvertOptions *options,
                               const std::string *in, const std::string *out_stem,
                               int32_t keep_existing, int32_t planned,
                               std::vector<PageOutcome> *outcomes,
                               const CalstoolFailure *failure);
  int32_t (*pdf_page_count)(const Driver *driver, const std::string *in, int32_t *count,
                            const CalstoolFailure *failure);
  const char *(*library_version)(); // libqpdf's
};

} // namespace calstool

// The entry point: the module's table, once it uses the program's interrupt
// state (io/interrupts.h) as its own.
#define CALSTOOL_PDF_MODULE_ENTRY "CalstoolPdfModule"
extern "C" {
typedef const calstool::PdfModuleTable *(*CalstoolPdfModuleFn)(
    calstool::InterruptState *program_interrupts);
}
