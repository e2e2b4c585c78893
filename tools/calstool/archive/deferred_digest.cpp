/*
 * Holds a file's first bytes until the load has ended or the next block would exceed the limit.
 * Start then waits if it must, and feeds the held bytes in before any newer ones, since the digest
 * depends on their order. A failure is stored, later bytes are dropped, and Hex rethrows it.
 */
#include "archive/deferred_digest.h"

#include <utility>

namespace calstool {

DeferredDigest::DeferredDigest(DigestKind kind, const DigestLoading *loading)
    : kind_(kind), loading_(loading) {}

void DeferredDigest::Start() {
  try {
    if (loading_ != nullptr)
      loading_->Wait();
    digest_.emplace(kind_);
    digest_->Add(held_.data(), held_.size());
  } catch (...) {
    failure_ = std::current_exception();
  }
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<uint8_t>().swap(held_);
}

void DeferredDigest::Add(const void *bytes, std::size_t size) {
  if (failure_)
    return;
  if (!digest_) {
    if (loading_ != nullptr && !loading_->ended() && held_.size() + size <= kHeldBytes) {
      const auto *first = static_cast<const uint8_t *>(bytes);
      held_.insert(held_.end(), first, first + size);
      return;
    }
    Start();
    if (failure_)
      return;
  }
  digest_->Add(bytes, size);
}

std::string DeferredDigest::Hex() {
  if (!digest_ && !failure_)
    Start();
  if (failure_)
    std::rethrow_exception(failure_);
  return digest_->Hex();
}

} // namespace calstool
