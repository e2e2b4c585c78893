// The TIFF module's interface: the conversions to and from TIFF, which
// alone need libtiff (and with it libwebp, libzstd, liblzma, libLerc, libjbig,
// libjpeg and libdeflate), behind one C entry point that returns a table of
// functions. As with the PDF module (modules/pdf_module_table.h), the
// module is of the program's own build, refused by its level and version
// otherwise, and no exception crosses the table: each function returns 0,
// or -1 with its failure reported (module_failure.h).
#pragma once

#include "conversions/convert_options.h"
#include "conversions/page_outputs.h"
#include "driver/driver.h"
#include "io/interrupts.h"
#include "modules/module_failure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

// Raised whenever the table or a record it passes changes shape.
constexpr uint32_t kTiffModuleLevel = 1;

struct TiffModuleTable {
  uint32_t level;      // kTiffModuleLevel of the module's build
  const char *version; // CALSTOOL_VERSION of the module's build
  int32_t (*cals_to_tiff)(const Driver *driver, const ConvertOptions *options,
                          const std::vector<std::string> *inputs, const std::string *out,
                          const CalstoolFailure *failure);
  int32_t (*tiff_to_cals)(const Driver *driver, const ConvertOptions *options,
                          const std::string *in, const std::string *out,
                          const CalstoolFailure *failure);
  // planned < 0: no page count was planned.
  int32_t (*tiff_pages_to_cals)(const Driver *driver, const ConvertOptions *options,
                                const std::string *in, const std::string *out_stem,
                                int32_t keep_existing, int32_t planned,
                                std::vector<PageOutcome> *outcomes,
                                const CalstoolFailure *failure);
  int32_t (*tiff_page_count)(const Driver *driver, const std::string *in, int32_t *count,
                             const CalstoolFailure *failure);
  const char *(*library_version)(); // libtiff's banner, its first line
};

} // namespace calstool

// The entry point: the module's table, once it uses the program's interrupt
// state (io/interrupts.h) as its own.
#define CALSTOOL_TIFF_MODULE_ENTRY "CalstoolTiffModule"
extern "C" {
typedef const calstool::TiffModuleTable *(*CalstoolTiffModuleFn)(
    calstool::InterruptState *program_interrupts);
}
