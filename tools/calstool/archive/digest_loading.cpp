#include "archive/digest_loading.h"

#include <system_error>

namespace calstool {

DigestLoading::DigestLoading(DigestKind kind) : kind_(kind) {
  try {
    thread_.emplace([this] { Load(); });
  } catch (const std::system_error &) {
    Load();
  }
}

// A digest started once fetches what every later one uses.
void DigestLoading::Load() {
  try {
    FileDigest warm(kind_);
  } catch (...) {
    failure_ = std::current_exception();
  }
  ended_.store(true, std::memory_order_release);
}

void DigestLoading::Wait() {
  thread_.reset();
  if (failure_)
    std::rethrow_exception(failure_);
}

} // namespace calstool
