// calstool check: is every CALS file whole?
#pragma once

#include "commands/command_line.h"

#include <cstdio>

namespace calstool {

// Prints a line per file and a summary to out, failures of the run itself
// to err; returns the exit status (1 when any file is damaged).
int RunCheck(const CommandLine &line, std::FILE *out, std::FILE *err);

} // namespace calstool
