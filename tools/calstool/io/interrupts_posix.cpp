#include "io/interrupts.h"
#include "io/interrupts_posix.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace calstool {

namespace {

constexpr int kSlotCount = 64;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Slot {
  std::atomic<bool> taken{false}; // claimed by an output
  std::atomic<bool> armed{false}; // directory and base are filled in
  int directory = -1;
  char base[NAME_MAX + 1] = {};
};

Slot slots[kSlotCount];

static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads lock-free flags only");

extern "C" void RemoveTemporaryFilesAndStop(int signal_number) {
  int saved = errno;
  for (Slot &slot : slots)
    if (slot.armed.load())
      ::unlinkat(slot.directory, slot.base, 0);
  errno = saved;
  // The signal is blocked while its handler runs: raised again with its
  // default action, it ends the process as soon as this returns.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

} // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryFilesAndStop;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kSignals)
    sigaddset(&action.sa_mask, signal_number); // one handler at a time
  for (int signal_number : kSignals) {
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
      continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

void StopIfInterrupted(const std::string &) {}

RemovedOnInterrupt::~RemovedOnInterrupt() { Disarm(); }

void RemovedOnInterrupt::Arm(int directory, const std::string &base) {
  Disarm();
  if (base.size() > NAME_MAX)
    return;
  for (int i = 0; i < kSlotCount; ++i) {
    bool free = false;
    if (!slots[i].taken.compare_exchange_strong(free, true))
      continue;
    slots[i].directory = directory;
    std::memcpy(slots[i].base, base.c_str(), base.size() + 1);
    slots[i].armed.store(true);
    slot_ = i;
    return;
  }
}

void RemovedOnInterrupt::Disarm() {
  if (slot_ < 0)
    return;
  slots[slot_].armed.store(false);
  slots[slot_].taken.store(false);
  slot_ = -1;
}

} // namespace calstool
