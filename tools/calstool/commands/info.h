// calstool info: what the driver tells of each CALS file.
#pragma once

#include "commands/command_line.h"

#include <cstdio>

namespace calstool {

// Prints each input's attributes to out and a line for each failure to
// err; returns the exit status (1 when any input failed).
int RunInfo(const CommandLine &line, std::FILE *out, std::FILE *err);

} // namespace calstool
