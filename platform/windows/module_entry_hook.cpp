// The system calls DllMain; it hands the reason to the module's routine.
#include "module_entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return ModuleEntry(reason); }
