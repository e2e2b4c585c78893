// calstool convert --to KIND --out-dir DIR: many files and folders, on
// many workers.
#pragma once

#include "commands/command_line.h"

#include <cstdio>

namespace calstool {

// Returns the exit status: 0 when every file was converted, 1 when any
// failed. Lines for the files and the summary go to out and err.
int RunConvertMany(const CommandLine &line, std::FILE *out, std::FILE *err);

} // namespace calstool
