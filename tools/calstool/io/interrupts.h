// A run that is interrupted (Ctrl-C, SIGINT, SIGTERM, SIGHUP) leaves no
// temporary output behind. On POSIX systems a signal handler removes the
// temporary files registered at that moment (io/interrupts_posix.h) and
// ends the process by the same signal, so the shell sees the interrupt.
// On Windows a console control handler notes the interrupt, and the run
// stops at the next write or before an output takes its name, removing its
// temporary file on the way out.
#pragma once

#include <string>

namespace calstool {

// Installs the handlers; main() calls it once, before any output is made.
// A signal that the process was started with ignored (nohup) stays so.
void InstallInterruptHandlers();

// Throws ToolError about subject when an interrupt arrived that the run
// must act on itself (Windows); never on POSIX, whose handler does all.
void StopIfInterrupted(const std::string &subject);

} // namespace calstool
