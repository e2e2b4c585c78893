// The PDF module's side of its table (modules/pdf_module_table.h): each
// function calls the conversion it stands for and reports what that throws.
#include "conversions/cals_pdf_writing.h"
#include "conversions/pdf_to_cals.h"
#include "modules/module_export.h"
#include "modules/module_failure.h"
#include "modules/pdf_module_table.h"

#include <qpdf/QPDF.hh>

namespace calstool {

namespace {

// The pointers are dereferenced without a test, so the caller must pass valid ones. The lambda may
// capture by reference because Reported runs it before returning.
int32_t WriteCalsPdfReported(const Driver *driver, PdfSheetSet *set, ByteOutput *output,
                             const std::string *out, const CalstoolFailure *failure) {
  return Reported(failure, [&] { WriteCalsPdf(*driver, *set, *output, *out); });
}

int32_t PdfToCalsReported(const Driver *driver, const ConvertOptions *options,
                          const std::string *in, const std::string *out,
                          const CalstoolFailure *failure) {
  return Reported(failure, [&] { PdfToCals(*driver, *options, *in, *out); });
}

// outcomes belongs to the caller and is a C++ vector crossing the boundary, which relies on both
// sides being of the same build.
int32_t PdfPagesToCalsReported(const Driver *driver, const ConvertOptions *options,
                               const std::string *in, const std::string *out_stem,
                               int32_t keep_existing, int32_t planned,
                               std::vector<PageOutcome> *outcomes,
                               const CalstoolFailure *failure) {
  return Reported(failure, [&] {
    std::optional<int> count;
    // Turns the caller's -1 back into an empty optional. A plan of 0 is not negative and stays a
    // count.
    if (planned >= 0)
      count = planned;
    *outcomes = PdfPagesToCals(*driver, *options, *in, *out_stem, keep_existing != 0, count);
  });
}

int32_t PdfPageCountReported(const Driver *driver, const std::string *in, int32_t *count,
                             const CalstoolFailure *failure) {
  // Assigned only once the count is known: after a failure the caller's variable keeps its old
  // value.
  return Reported(failure, [&] { *count = PdfPageCount(*driver, *in); });
}

// libqpdf keeps the text for the life of the process.
const char *LibqpdfVersion() { return QPDF::QPDFVersion().c_str(); }

// The initialisers are matched by position, so their order must follow the fields of
// PdfModuleTable.
constexpr PdfModuleTable kTable = {
    kPdfModuleLevel,        CALSTOOL_VERSION,     WriteCalsPdfReported, PdfToCalsReported,
    PdfPagesToCalsReported, PdfPageCountReported, LibqpdfVersion,
};

} // namespace

} // namespace calstool

// The module's one exported function, which the program calls before it can reach any conversion.
CALSTOOL_MODULE_EXPORT const calstool::PdfModuleTable *
CalstoolPdfModule(calstool::InterruptState *program_interrupts) {
  // Set before the table is handed out, so that a conversion called through it already finds the
  // program's state.
  calstool::UseInterruptState(program_interrupts);
  return &calstool::kTable;
}
