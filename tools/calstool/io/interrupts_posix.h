// The registry of temporary files that the POSIX signal handler removes:
// fixed slots filled before the file can hold anything, read by the
// handler with nothing but atomic loads and unlinkat, which is
// async-signal-safe.
#pragma once

#include <string>

namespace calstool {

class RemovedOnInterrupt {
public:
  RemovedOnInterrupt() = default;
  // Disarms.
  ~RemovedOnInterrupt();
  RemovedOnInterrupt(const RemovedOnInterrupt &) = delete;
  RemovedOnInterrupt &operator=(const RemovedOnInterrupt &) = delete;

  // From now on an interrupt removes the file base in the directory open
  // as directory (a descriptor that stays open while armed). When every
  // slot is taken (as many outputs as slots being written at once), the
  // file is not covered, and a run that is interrupted leaves it.
  void Arm(int directory, const std::string &base);
  // The file is no longer the handler's to remove.
  void Disarm();

private:
  int slot_ = -1;
};

} // namespace calstool
