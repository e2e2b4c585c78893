// This program's own operator new: it counts the blocks alive and can make
// one allocation fail. Everything that allocates through the C++ runtime
// comes here: the driver's containers and, on POSIX, its LocalAlloc and
// GlobalAlloc blocks and the tag library, stream drivers and WinINet layer
// loaded beside it (modules share the program's operator new there). On
// Windows each DLL has a runtime of its own and LocalAlloc is the system's,
// so only the code linked into the program is seen.
#pragma once

namespace failing_allocator {

// Blocks allocated and not yet freed.
long LiveBlocks();

// From now on, `allowed` allocations succeed and the next one fails; the
// ones after it succeed again.
void FailAfter(long allowed);
// Stops a failure that has not happened yet.
void Disarm();
// Whether the failure asked for by FailAfter has happened.
bool Failed();

} // namespace failing_allocator
