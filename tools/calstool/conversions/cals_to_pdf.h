// CALS pages to one PDF, without decoding: each page's coded bytes become
// a CCITTFaxDecode image, at the page's true size, upright.
#pragma once

#include "conversions/convert_options.h"
#include "driver/driver.h"

#include <string>
#include <vector>

namespace calstool {

// One PDF page per CALS input, in the order given. options give the
// density, the orientation rule, PDF/A, the verification and the pixel
// limit (for the pages that are decoded to be checked). Throws ToolError naming the input that
// failed; nothing is written then.
void CalsToPdf(const Driver &driver, const ConvertOptions &options,
               const std::vector<std::string> &inputs, const std::string &out);

} // namespace calstool
