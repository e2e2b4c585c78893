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
  std::exception_ptr failure;
  try {
    FileDigest warm(kind_);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
    ended_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

void DigestLoading::Wait() const {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return ended(); });
  if (failure_)
    std::rethrow_exception(failure_);
}

} // namespace calstool
