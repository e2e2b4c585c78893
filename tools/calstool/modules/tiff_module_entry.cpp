// The TIFF module's side of its table (modules/tiff_module_table.h): each
// function calls the conversion it stands for and reports what that throws.
#include "conversions/tiff_conversions.h"
#include "modules/module_export.h"
#include "modules/module_failure.h"
#include "modules/tiff_module_table.h"

#include <tiffio.h>

namespace calstool {

namespace {

int32_t CalsToTiffReported(const Driver *driver, const ConvertOptions *options,
                           const std::vector<std::string> *inputs, const std::string *out,
                           const CalstoolFailure *failure) {
  // The pointers are dereferenced inside the lambda, so each has to be valid for the whole call.
  return Reported(failure, [&] { CalsToTiff(*driver, *options, *inputs, *out); });
}

int32_t TiffToCalsReported(const Driver *driver, const ConvertOptions *options,
                           const std::string *in, const std::string *out,
                           const CalstoolFailure *failure) {
  return Reported(failure, [&] { TiffToCals(*driver, *options, *in, *out); });
}

int32_t TiffPagesToCalsReported(const Driver *driver, const ConvertOptions *options,
                                const std::string *in, const std::string *out_stem,
                                int32_t keep_existing, int32_t planned,
                                std::vector<PageOutcome> *outcomes,
                                const CalstoolFailure *failure) {
  // Turns the table's plain integers back into C++ arguments: planned -1 leaves count empty, 0
  // gives a count of 0. The caller's outcomes are assigned only once the conversion has returned,
  // so a throw from it leaves them as they were.
  return Reported(failure, [&] {
    std::optional<int> count;
    if (planned >= 0)
      count = planned;
    *outcomes = TiffPagesToCals(*driver, *options, *in, *out_stem, keep_existing != 0, count);
  });
}

int32_t TiffPageCountReported(const Driver *driver, const std::string *in, int32_t *count,
                              const CalstoolFailure *failure) {
  // A throw skips the assignment, and count keeps the value the caller gave it.
  return Reported(failure, [&] { *count = TiffPageCount(*driver, *in); });
}

// libtiff keeps the text for the life of the process.
const char *LibtiffBanner() { return TIFFGetVersion(); }

// The initialisers are positional and must follow the field order of TiffModuleTable. Static
// storage keeps the address handed out valid while the module stays loaded.
constexpr TiffModuleTable kTable = {
    kTiffModuleLevel,        CALSTOOL_VERSION,      CalsToTiffReported, TiffToCalsReported,
    TiffPagesToCalsReported, TiffPageCountReported, LibtiffBanner,
};

} // namespace

} // namespace calstool

CALSTOOL_MODULE_EXPORT const calstool::TiffModuleTable *
CalstoolTiffModule(calstool::InterruptState *program_interrupts) {
  // Done before the table is returned, so conversions reached through it already share the
  // program's interrupt state.
  calstool::UseInterruptState(program_interrupts);
  return &calstool::kTable;
}
