/*
 * Worker threads take file numbers from a shared counter and settle each on a Board, while the
 * calling thread walks the same numbers in order and waits for each in turn. Every number taken
 * has to be settled, even when its file is dropped, or the calling thread would wait for it
 * without end. The first exception recorded on the Board makes the workers drop what is left and
 * is thrown again to the caller at the end.
 */
#include "archive/ordered_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace calstool {

namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(250);

enum class State : unsigned char { Waiting, Finished, Dropped };

class Board {
public:
  explicit Board(std::size_t count) : states_(count, State::Waiting) {}

  void Settle(std::size_t i, State state) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      states_[i] = state;
    }
    // One waiter is enough to wake, as only the calling thread waits on the Board.
    changed_.notify_one();
  }
  void Fail(std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Later failures are discarded, so the caller sees the one recorded first.
    if (!failure_)
      failure_ = failure;
  }
  bool failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_ != nullptr;
  }
  // The state of file i, waiting up to the tick interval for it to settle.
  State WaitFor(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kTickInterval, [&] { return states_[i] != State::Waiting; });
    return states_[i];
  }
  void Rethrow() {
    if (failure_)
      std::rethrow_exception(failure_);
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<State> states_;
  std::exception_ptr failure_;
};

} // namespace

unsigned WorkerCount(unsigned jobs) {
  if (jobs > 0)
    return jobs;
  // hardware_concurrency may return 0 when the number of cores is not known; that becomes one
  // worker.
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunInOrder(const OrderedRun &run) {
  Board board(run.count);
  std::mutex taking;
  std::size_t next = 0;
  auto worker = [&] {
    for (;;) {
      std::size_t i;
      {
        std::lock_guard<std::mutex> lock(taking);
        if (next == run.count)
          return;
        i = next++;
      }
      // After a failure or a stop the worker goes on taking numbers, only to settle them as
      // dropped, so that the calling thread gets past them.
      if (board.failed() || (run.stop && run.stop())) {
        board.Settle(i, State::Dropped);
        continue;
      }
      State state = State::Dropped;
      try {
        state = run.work(i) ? State::Finished : State::Dropped;
      } catch (...) {
        // Recorded before the file is settled, so that the calling thread already sees the failure
        // when it wakes for this file.
        board.Fail(std::current_exception());
      }
      board.Settle(i, state);
    }
  };
  // No more threads than files, and at least one: 8 workers for 3 files make 3 threads, and 0
  // workers make 1.
  unsigned workers = static_cast<unsigned>(
      std::min<std::size_t>(std::max(1u, run.workers), std::max<std::size_t>(run.count, 1)));
  std::vector<std::thread> threads;
  try {
    for (unsigned w = 0; w < workers; ++w)
      threads.emplace_back(worker);
  } catch (...) {
    // No thread more: those that started do the work.
    if (threads.empty())
      throw;
  }
  // The threads are joined on every way out of the loop below.
  struct Joined {
    std::vector<std::thread> &threads;
    ~Joined() {
      for (std::thread &thread : threads)
        thread.join();
    }
  } joined{threads};
  if (run.started) {
    try {
      run.started();
    } catch (...) {
      board.Fail(std::current_exception()); // the workers drop the rest
    }
  }
  for (std::size_t i = 0; i < run.count;) {
    State state = board.WaitFor(i);
    // Still waiting means the tick interval ran out: the same file is waited for again, as i has
    // not moved.
    if (state == State::Waiting) {
      if (run.tick)
        run.tick();
      continue;
    }
    // Once a failure is recorded, files that did finish are no longer handed to done.
    if (state == State::Finished && !board.failed()) {
      try {
        run.done(i);
      } catch (...) {
        board.Fail(std::current_exception()); // the workers drop the rest
      }
    }
    if (run.tick)
      run.tick();
    ++i;
  }
  // Every file has settled by now and workers record failures before settling, so the failure is
  // read without the lock.
  board.Rethrow();
}

} // namespace calstool
