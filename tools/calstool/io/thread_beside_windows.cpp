#include "io/thread_beside.h"

#include <utility>

namespace calstool {

// Windows places a new thread on an idle processor itself.
ThreadBeside::ThreadBeside(std::function<void()> body) : thread_(std::move(body)) {}

ThreadBeside::~ThreadBeside() { thread_.join(); }

} // namespace calstool
