#include "io/interrupts_posix.h"
#include "io/interrupts.h"

#include "driver/tool_error.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace calstool {

namespace {

// One slot for each output that may be written at once: a worker of the
// largest -j writes one at a time, with room to spare.
constexpr int kSlotCount = 1024 + 64;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct Slot {
  std::atomic<bool> taken{false}; // claimed by an output
  std::atomic<bool> armed{false}; // directory and base are filled in
  int directory = -1;
  char base[NAME_MAX + 1] = {};
};

Slot slots[kSlotCount];
// Set by the handler before it reads any slot. A slot disarmed from then
// on stays taken, so that no other output fills in its name while the
// handler may be reading it.
std::atomic<bool> removing{false};
std::atomic<bool> cooperative{false};
std::atomic<int> noted_signal{0}; // the interrupt the run acts on, or 0

static_assert(std::atomic<bool>::is_always_lock_free, "the handler uses lock-free atomics only");
static_assert(std::atomic<int>::is_always_lock_free, "the handler uses lock-free atomics only");

[[noreturn]] void EndBySignal(int signal_number) {
  // Raised again with its default action and unblocked (it is blocked while
  // its handler runs), it ends the process.
  std::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  std::raise(signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal_number);
}

extern "C" void RemoveTemporaryFilesAndStop(int signal_number) {
  if (cooperative.load()) {
    int none = 0;
    // Noted, unless the run stopped cooperating meanwhile: then it may have
    // looked for a noted interrupt already, and this one acts at once.
    if (noted_signal.compare_exchange_strong(none, signal_number) && cooperative.load())
      return;
  }
  int saved = errno;
  removing.store(true);
  for (Slot &slot : slots)
    if (slot.armed.load())
      ::unlinkat(slot.directory, slot.base, 0);
  errno = saved;
  EndBySignal(signal_number);
}

} // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryFilesAndStop;
  // A noted interrupt returns to the run: the calls it came in on go on
  // rather than fail with EINTR.
  action.sa_flags = SA_RESTART;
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

void StopCooperatively() { cooperative.store(true); }

bool StopRequested() { return noted_signal.load(std::memory_order_relaxed) != 0; }

void StopIfInterrupted(const std::string &subject) {
  if (StopRequested())
    throw ToolError(subject, "interrupted");
}

void EndIfInterrupted() {
  cooperative.store(false); // an interrupt from here on ends the process at once
  int signal_number = noted_signal.load();
  if (signal_number == 0)
    return;
  std::fflush(nullptr);
  EndBySignal(signal_number);
}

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
  if (!removing.load())
    slots[slot_].taken.store(false);
  slot_ = -1;
}

} // namespace calstool
