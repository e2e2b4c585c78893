#include "io/interrupts.h"

#include "driver/tool_error.h"
#include "win32.h"

#include <atomic>
#include <cstdio>

namespace calstool {

struct InterruptState {
  std::atomic<bool> interrupted{false};
};

namespace {

InterruptState own_state;
std::atomic<InterruptState *> current_state{&own_state};

// Runs on a thread of its own: it cannot remove a file that the run holds
// open, so it tells the run, which stops at its next check. Returning TRUE
// keeps the process alive until then, for a single convert and for a run
// over many files alike.
BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
    return FALSE;
  current_state.load()->interrupted.store(true);
  return TRUE;
}

} // namespace

void InstallInterruptHandlers() { SetConsoleCtrlHandler(NoteInterrupt, TRUE); }

// Every interrupt is the run's to act on already.
void StopCooperatively() {}

bool StopRequested() {
  return current_state.load(std::memory_order_relaxed)->interrupted.load(
      std::memory_order_relaxed);
}

void StopIfInterrupted(const std::string &subject) {
  if (StopRequested())
    throw ToolError(subject, "interrupted");
}

// The status a console Ctrl-C ends a process with.
void EndIfInterrupted() {
  if (!StopRequested())
    return;
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

InterruptState *CurrentInterruptState() { return current_state.load(); }

void UseInterruptState(InterruptState *state) { current_state.store(state); }

} // namespace calstool
