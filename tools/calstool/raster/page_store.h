// Bytes laid down once and then read back in any order: in memory when
// they fit the limit given, else in a scratch file.
#pragma once

#include "raster/scratch_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace calstool {

class PageStore {
public:
  // Room for size bytes. Throws ToolError when a scratch file is needed and
  // cannot be made.
  PageStore(uint64_t size, std::size_t memory_limit);

  bool in_memory() const { return file_ == nullptr; }
  // Offsets and sizes lie within the size given at the start.
  void Write(uint64_t offset, const uint8_t *bytes, std::size_t size);
  void Read(uint64_t offset, uint8_t *bytes, std::size_t size);

private:
  std::vector<uint8_t> memory_;
  std::unique_ptr<ScratchFile> file_;
};

} // namespace calstool
