/*
 * Assigns each input to a shard from its relative path alone, and builds the report line and
 * folder name for that shard.
 */
#include "archive/shard_selection.h"

namespace calstool {

uint64_t Fnv1a64(const std::string &bytes, uint64_t hash) {
  // Read as unsigned char so that bytes from 0x80 up are not sign-extended before the XOR.
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

uint64_t ShardOfPath(const std::string &relative, uint64_t count) {
  // Scales the hash to the range 0 to count - 1: a hash of 2^63 with a count of 4 gives 2^65,
  // whose high half is 2. In 64 bits the product would wrap and lose that half.
  unsigned __int128 product = static_cast<unsigned __int128>(Fnv1a64(relative)) * count;
  return static_cast<uint64_t>(product >> 64);
}

std::vector<InputFile> TakeShard(std::vector<InputFile> inputs, const Shard &shard) {
  std::vector<InputFile> taken;
  for (InputFile &input : inputs)
    if (InShard(input.relative, shard))
      taken.push_back(std::move(input));
  return taken;
}

std::string ShardLine(const Shard &shard, std::size_t taken, std::size_t walked) {
  return "shard " + std::to_string(shard.index) + " of " + std::to_string(shard.count) + ": " +
         std::to_string(taken) + (taken == 1 ? " file" : " files") + " of " +
         std::to_string(walked) + " walked";
}

std::string ShardFolderName(const Shard &shard) {
  return "shard-" + std::to_string(shard.index) + "-of-" + std::to_string(shard.count);
}

std::string ShardFolder(const std::string &dir, const Shard &shard) {
  return JoinedPath(dir, ShardFolderName(shard));
}

} // namespace calstool
