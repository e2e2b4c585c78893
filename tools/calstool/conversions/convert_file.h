// One conversion: inputs to one output, the formats told by the names'
// endings. Both single converts and the many-file runs go through it.
#pragma once

#include "conversions/convert_options.h"
#include "driver/driver.h"

#include <string>
#include <vector>

namespace calstool {

// Throws UsageError for a pair of formats (or options) that cannot be
// converted, ToolError for a file that fails; returns when out is
// complete. Several inputs are taken for a PDF or TIFF output only, each
// a CALS file that becomes a page of it.
void ConvertFile(const Driver &driver, const ConvertOptions &options,
                 const std::vector<std::string> &inputs, const std::string &out);

// An output that is the same file as an input (by the same name, through a
// symbolic link, or as a hard link of it) would be replaced by a page made
// from itself, and the input lost: a single convert refuses it, with a
// ToolError about out, before anything is read. It writes through a link at
// its output, so the output is the file a link leads to.
void RefuseOutputThatIsAnInput(const std::vector<std::string> &inputs, const std::string &out);

} // namespace calstool
