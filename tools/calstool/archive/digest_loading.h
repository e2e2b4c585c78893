// The digest module loaded, and libcrypto's digest of one kind set up, on
// a thread beside the run's start (io/thread_beside.h): the first files
// are walked to and read while libcrypto loads, reads its configuration
// and fetches the digest, which would otherwise come before them. Only
// this thread loads the module while the run lasts: the workers wait for
// its outcome, so a module that fails to load fails once.
#pragma once

#include "archive/file_digest.h"
#include "io/thread_beside.h"

#include <future>
#include <optional>

namespace calstool {

class DigestLoading {
public:
  // Where no thread can be started, loads the module here.
  explicit DigestLoading(DigestKind kind);
  DigestLoading(const DigestLoading &) = delete;
  DigestLoading &operator=(const DigestLoading &) = delete;

  // Whether the load has ended, well or not, without waiting for it.
  bool ended() const;
  // Waits for the load to end; throws its ToolError, such as a missing
  // module's. On any thread, any number of times.
  void Wait() const;

private:
  std::packaged_task<void()> task_;
  std::shared_future<void> loaded_;
  std::optional<ThreadBeside> thread_; // declared last: waited for first
};

} // namespace calstool
