// A thread that is to run beside the one that starts it, from its first
// moment. A new thread begins on its creator's processor, and on some
// systems (this project's virtual machines among them) the two then share
// that processor, the new one waiting for milliseconds, until the
// scheduler moves one of them: work meant to overlap takes the sum of
// their times. Where the system lets a program say so (Linux), this one
// begins on another of the processors the process may use, and may go to
// any of them from then on.
#pragma once

#include <functional>
#include <thread>

namespace calstool {

class ThreadBeside {
public:
  // Runs body, which must not throw, on the new thread. Throws
  // std::system_error when no thread can be started.
  explicit ThreadBeside(std::function<void()> body);
  // Waits for body to return.
  ~ThreadBeside();
  ThreadBeside(const ThreadBeside &) = delete;
  ThreadBeside &operator=(const ThreadBeside &) = delete;

private:
  std::thread thread_;
};

} // namespace calstool
