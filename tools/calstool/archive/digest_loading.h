// The digest module loaded, and libcrypto's digest of one kind set up, on
// a thread beside the run's start (io/thread_beside.h): the first files
// are walked to and read while libcrypto loads, reads its configuration
// and fetches the digest, which would otherwise come before them.
#pragma once

#include "archive/file_digest.h"
#include "io/thread_beside.h"

#include <atomic>
#include <exception>
#include <optional>

namespace calstool {

class DigestLoading {
public:
  // Where no thread can be started, loads the module here; what fails is
  // kept for Wait().
  explicit DigestLoading(DigestKind kind);
  DigestLoading(const DigestLoading &) = delete;
  DigestLoading &operator=(const DigestLoading &) = delete;

  // Whether the load has ended, well or not, without waiting for it; on
  // any thread.
  bool ended() const { return ended_.load(std::memory_order_acquire); }
  // Waits for the load; throws its ToolError, such as a missing module's.
  void Wait();

private:
  void Load();

  const DigestKind kind_;
  std::exception_ptr failure_;
  std::atomic<bool> ended_{false};
  std::optional<ThreadBeside> thread_; // declared last: waited for first
};

} // namespace calstool
