#include "io/thread_beside.h"

#include <future>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace calstool {

namespace {

// Keeps thread, not yet running, off the caller's processor, where it
// would wait for the caller's time slice to end.
void KeepOffThisProcessor(std::thread &thread) {
#ifdef __linux__
  int here = sched_getcpu();
  cpu_set_t elsewhere;
  if (here < 0 || sched_getaffinity(0, sizeof elsewhere, &elsewhere) != 0)
    return;
  CPU_CLR(here, &elsewhere);
  if (CPU_COUNT(&elsewhere) > 0)
    pthread_setaffinity_np(thread.native_handle(), sizeof elsewhere, &elsewhere);
#else
  (void)thread;
#endif
}

// In the new thread, running elsewhere: any processor of the process's
// (its first thread's set) again, so that it may use the caller's once
// the caller waits for it.
void RunOnAnyProcessor() {
#ifdef __linux__
  cpu_set_t anywhere;
  if (sched_getaffinity(getpid(), sizeof anywhere, &anywhere) == 0)
    sched_setaffinity(0, sizeof anywhere, &anywhere);
#endif
}

} // namespace

ThreadBeside::ThreadBeside(std::function<void()> body) {
  std::promise<void> placed;
  thread_ = std::thread([body = std::move(body), ready = placed.get_future()] {
    ready.wait(); // until the caller has put it elsewhere
    RunOnAnyProcessor();
    body();
  });
  KeepOffThisProcessor(thread_);
  placed.set_value();
}

ThreadBeside::~ThreadBeside() { thread_.join(); }

} // namespace calstool
