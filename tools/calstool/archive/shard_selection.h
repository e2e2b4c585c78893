// Splitting one list of inputs among the tasks of a job array: each file
// goes to one shard by a hash of its name, the same on every machine, so
// that N runs over the same paths take every file exactly once between
// them without talking to each other.
#pragma once

#include "archive/input_walker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

// Shard index of count, 0 <= index < count.
struct Shard {
  uint64_t index = 0;
  uint64_t count = 1;
};

constexpr uint64_t kFnv1a64Basis = 0xcbf29ce484222325ull;

// FNV-1a 64 of the bytes: from the offset basis, each byte XORed in and
// then multiplied by the prime 0x100000001b3. Given the hash of what came
// before them instead of the basis, it goes on hashing a longer text.
uint64_t Fnv1a64(const std::string &bytes, uint64_t hash = kFnv1a64Basis);

// The shard, of count, that a file with this path goes to: the high 64
// bits of Fnv1a64(relative) x count, a 128-bit product. The path is the
// one below the folder named on the command line (InputFile::relative,
// '/' between its folders), or a file's own name when it was named itself,
// so that the split does not depend on where the files are mounted. The
// high bits are taken, not the hash modulo count, because FNV's low bits
// depend on the low bits of the bytes alone.
uint64_t ShardOfPath(const std::string &relative, uint64_t count);

// Whether the file at relative belongs to shard.
inline bool InShard(const std::string &relative, const Shard &shard) {
  return ShardOfPath(relative, shard.count) == shard.index;
}

// The inputs of shard, in their order.
std::vector<InputFile> TakeShard(std::vector<InputFile> inputs, const Shard &shard);

// "shard K of N: M files of T walked": what a sharded run says it took.
std::string ShardLine(const Shard &shard, std::size_t taken, std::size_t walked);

// "shard-K-of-N": the folder in a whole run's output folder that a
// shard's share goes to.
std::string ShardFolderName(const Shard &shard);

// dir/shard-K-of-N.
std::string ShardFolder(const std::string &dir, const Shard &shard);

} // namespace calstool
