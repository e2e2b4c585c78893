#include "io/interrupts.h"

#include "driver/tool_error.h"
#include "win32.h"

#include <atomic>

namespace calstool {

namespace {

std::atomic<bool> interrupted{false};

// Runs on a thread of its own: it cannot remove a file that the run holds
// open, so it tells the run, which stops at its next check. Returning TRUE
// keeps the process alive until then.
BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
    return FALSE;
  interrupted.store(true);
  return TRUE;
}

} // namespace

void InstallInterruptHandlers() { SetConsoleCtrlHandler(NoteInterrupt, TRUE); }

void StopIfInterrupted(const std::string &subject) {
  if (interrupted.load())
    throw ToolError(subject, "interrupted");
}

} // namespace calstool
