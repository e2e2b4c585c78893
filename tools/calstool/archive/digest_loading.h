// The digest module loaded, and libcrypto's digest of one kind set up, on
// a thread beside the run's start (io/thread_beside.h): the first files
// are walked to and read while libcrypto loads, reads its configuration
// and fetches the digest, which would otherwise come before them. Only
// this thread loads the module while the run lasts: the workers wait for
// its outcome, so a module that fails to load fails once.
#pragma once

#include "archive/file_digest.h"
#include "io/thread_beside.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

namespace calstool {

class DigestLoading {
public:
  // Where no thread can be started, loads the module here.
  explicit DigestLoading(DigestKind kind);
  DigestLoading(const DigestLoading &) = delete;
  DigestLoading &operator=(const DigestLoading &) = delete;

  // Whether the load has ended, well or not, without waiting for it.
  bool ended() const { return ended_.load(std::memory_order_acquire); }
  // Waits for the load to end; throws its ToolError, such as a missing
  // module's. On any thread, any number of times.
  void Wait() const;

private:
  void Load();

  const DigestKind kind_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::exception_ptr failure_; // set once, before ended_
  std::atomic<bool> ended_{false};
  std::optional<ThreadBeside> thread_; // declared last: waited for first
};

} // namespace calstool
