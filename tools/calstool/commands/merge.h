// calstool merge: the JSON of every shard's check, proved whole and
// summed up as if one check had taken every file.
#pragma once

#include "commands/command_line.h"

#include <cstdio>

namespace calstool {

// Returns the exit status: 0, or 1 when a file is damaged; throws
// ToolError for shards that are not each there once and whole.
int RunMerge(const CommandLine &line, std::FILE *out, std::FILE *err);

} // namespace calstool
