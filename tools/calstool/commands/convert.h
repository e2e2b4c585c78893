// calstool convert: CALS to TIFF, PNG, PBM or CALS, and PNG, PBM or TIFF
// to CALS.
#pragma once

#include "commands/command_line.h"

namespace calstool {

// Throws UsageError or ToolError; returns when OUT is complete.
void RunConvert(const CommandLine &line);

} // namespace calstool
