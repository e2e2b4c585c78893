// calstool convert: one conversion (commands/convert_file.h), or many
// files into a folder.
#pragma once

#include "commands/command_line.h"

#include <cstdio>

namespace calstool {

// Throws UsageError or ToolError for a single conversion, and returns 0
// when OUT is complete. With --out-dir, returns the exit status of the
// many-file run, whose failures are lines on err.
int RunConvert(const CommandLine &line, std::FILE *out, std::FILE *err);

} // namespace calstool
