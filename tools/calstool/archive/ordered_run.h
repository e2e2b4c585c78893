// Work on many files at once, its results taken in input order: N worker
// threads take the files in turn, and the calling thread hands each result
// on as soon as every file before it is finished too, not all at the end.
#pragma once

#include <cstddef>
#include <functional>

namespace calstool {

struct OrderedRun {
  std::size_t count = 0; // the files, numbered 0 to count - 1
  unsigned workers = 1;
  // On a worker: does the work of file i and keeps its result where done
  // will find it. Returns false when it dropped the file (the run is
  // stopping). What it throws ends the run once the workers have stopped.
  std::function<bool(std::size_t)> work;
  // On the calling thread once the workers have started, before the first
  // done: what that thread may wait for beside them. What it throws ends
  // the run as done's throws do.
  std::function<void()> started;
  // On the calling thread, in order of i, for every file that work
  // finished.
  std::function<void(std::size_t)> done;
  // On the calling thread, after each file and about four times a second
  // while it waits.
  std::function<void()> tick;
  // Asked before each file is taken: true stops the handing out.
  std::function<bool()> stop;
};

// Returns when every file was worked on or dropped; the files that were
// never taken count as dropped.
void RunInOrder(const OrderedRun &run);

// The workers a -j of jobs means: jobs, or one per core for 0.
unsigned WorkerCount(unsigned jobs);

} // namespace calstool
