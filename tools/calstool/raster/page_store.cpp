/*
 * Chooses memory or a scratch file once, by size, and sends each read and write there.
 */
#include "raster/page_store.h"

#include <cstring>

namespace calstool {

PageStore::PageStore(uint64_t size, std::size_t memory_limit) {
  // A size equal to the limit stays in memory; file_ left null marks that choice for Write and
  // Read.
  if (size <= memory_limit)
    memory_.resize(static_cast<std::size_t>(size));
  else
    file_ = std::make_unique<ScratchFile>();
}

void PageStore::Write(uint64_t offset, const uint8_t *bytes, std::size_t size) {
  if (file_ != nullptr)
    file_->Write(offset, bytes, size);
  else
    std::memcpy(memory_.data() + offset, bytes, size);
}

void PageStore::Read(uint64_t offset, uint8_t *bytes, std::size_t size) {
  if (file_ != nullptr)
    file_->Read(offset, bytes, size);
  else
    std::memcpy(bytes, memory_.data() + offset, size);
}

} // namespace calstool
