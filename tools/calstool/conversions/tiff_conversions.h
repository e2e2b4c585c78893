// The conversions to and from TIFF, the only code that needs libtiff: the
// TIFF module (modules/tiff_module.h) holds them, and the program reaches
// them through it.
#pragma once

#include "conversions/convert_options.h"
#include "conversions/page_outputs.h"
#include "driver/driver.h"

#include <optional>
#include <string>
#include <vector>

namespace calstool {

// CALS files to one Group 4 TIFF, a page for each input in the order
// given, each page one strip holding the coded bytes unchanged, with the
// header records in its ImageDescription (formats/tiff_header_records.h).
// A mirrored page is coded again, mirrored back, as MirroredCalsToCals
// does. options give the density, the orientation rule and the pixel
// limit (for the pages that are decoded). Throws ToolError naming the input that failed;
// nothing is written then.
void CalsToTiff(const Driver &driver, const ConvertOptions &options,
                const std::vector<std::string> &inputs, const std::string &out);
// A TIFF of one page thresholded, coded in Group 4 (or its coded bytes
// copied when it was stored from CALS) and written as CALS, as
// RasterPageToCals writes a page. A TIFF of several pages is refused:
// TiffPagesToCals writes those.
void TiffToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
                const std::string &out);
// Every page of a TIFF to its own CALS file, each as TiffToCals writes
// one (conversions/page_outputs.h says how they are named and what a
// page's failure does). Throws ToolError about in when the file as a whole
// cannot be read, or its page count is not the one planned.
std::vector<PageOutcome> TiffPagesToCals(const Driver &driver, const ConvertOptions &options,
                                         const std::string &in, const std::string &out_stem,
                                         bool keep_existing, std::optional<int> planned);
// The pages of a TIFF, for a run that plans its outputs' names. Throws
// ToolError about in when libtiff cannot open it.
int TiffPageCount(const Driver &driver, const std::string &in);

} // namespace calstool
