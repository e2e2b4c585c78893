// What a shard's check --json says about the shard, and reading a check's
// JSON lines back: check writes them, merge reads them.
#pragma once

#include "archive/check_result.h"
#include "archive/shard_selection.h"
#include "text/json_line.h"

#include <string>
#include <vector>

namespace calstool {

// The digest of a shard's files: FNV-1a 64 (archive/shard_selection.h) of
// the names as the check prints them, sorted by their bytes, each followed
// by a newline; 16 lowercase hexadecimal digits.
std::string NamesDigest(std::vector<std::string> names);

// The "shard" member of a sharded check's summary: its index and count,
// the paths as given on the command line, how many files it took and how
// many the walk found, and the digest of the names it took.
Json ShardSummary(const Shard &shard, const std::vector<std::string> &roots,
                  std::vector<std::string> names, std::size_t walked);

// A file's check as its JSON line gives it. Throws std::exception (the
// JSON library's) for an object that is not one.
CheckResult CheckResultOfJson(const Json &object);

} // namespace calstool
