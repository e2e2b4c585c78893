// CALS pages to one PDF, without decoding (conversions/cals_pdf_writing.h):
// the inputs read, their rows checked and the output committed here, the
// PDF written by the PDF module.
#pragma once

#include "conversions/convert_options.h"
#include "driver/driver.h"

#include <string>
#include <vector>

namespace calstool {

// One PDF page per CALS input, in the order given. options give the
// density, the orientation rule, PDF/A, the verification and the pixel
// limit (for the pages that are decoded to be checked). The row check
// starts as soon as the inputs' headers are read, before the PDF module is
// loaded, and the output takes its name only once it has passed. Throws
// ToolError naming the input that failed (a failed check before any other
// failure); nothing is written then.
void CalsToPdf(const Driver &driver, const ConvertOptions &options,
               const std::vector<std::string> &inputs, const std::string &out);

} // namespace calstool
