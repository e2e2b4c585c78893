// A run that is interrupted (Ctrl-C, SIGINT, SIGTERM, SIGHUP) leaves no
// temporary output behind. On POSIX systems a signal handler removes the
// temporary files registered at that moment (io/interrupts_posix.h) and
// ends the process by the same signal, so the shell sees the interrupt.
// On Windows a console control handler notes the interrupt, and the run
// stops at the next write or before an output takes its name, removing its
// temporary file on the way out.
//
// A run over many files stops in its own time instead: once it has called
// StopCooperatively(), an interrupt is only noted. Its workers see it at
// their next StopIfInterrupted() (every write of an output, and the check's
// rows), drop the file they were on and remove its temporary file; the run
// prints what it finished and its summary, then calls EndIfInterrupted().
// A second interrupt while it winds down ends the process at once, as a
// single convert ends.
#pragma once

#include <string>

namespace calstool {

// Installs the handlers; main() calls it once, before any output is made.
// A signal that the process was started with ignored (nohup) stays so.
void InstallInterruptHandlers();

// From now on the first interrupt is noted for the run to act on.
void StopCooperatively();

// True once an interrupt arrived that the run must act on itself.
bool StopRequested();

// Throws ToolError about subject when StopRequested().
void StopIfInterrupted(const std::string &subject);

// At the end of a run: ends the process as a noted interrupt would have
// (POSIX: by its signal; Windows: as a console Ctrl-C does). Returns when
// there was none; on POSIX an interrupt from then on acts at once, so that
// none arriving as the run ends goes unheeded.
void EndIfInterrupted();

} // namespace calstool
