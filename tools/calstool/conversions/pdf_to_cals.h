// PDF pages to CALS: a page that draws one image becomes a CALS file, its
// Group 4 bytes copied where they can be, other images decoded and coded.
#pragma once

#include "conversions/convert_options.h"
#include "conversions/page_outputs.h"
#include "driver/driver.h"

#include <optional>
#include <string>
#include <vector>

namespace calstool {

// A one-page PDF to one CALS file. Throws ToolError naming the input (and
// the page); nothing is written then.
void PdfToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
               const std::string &out);

// Every page of a PDF to its own CALS file (conversions/page_outputs.h
// says how they are named and what a page's failure does). Throws
// ToolError about in when the PDF as a whole cannot be read, or its page
// count is not the one planned.
std::vector<PageOutcome> PdfPagesToCals(const Driver &driver, const ConvertOptions &options,
                                        const std::string &in, const std::string &out_stem,
                                        bool keep_existing,
                                        std::optional<int> planned = std::nullopt);

// The pages of a PDF, for a run that plans its outputs' names. Throws
// ToolError about in when it cannot be read.
int PdfPageCount(const Driver &driver, const std::string &in);

} // namespace calstool
