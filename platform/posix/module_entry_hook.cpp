// Runs the module's entry routine when the loader maps and unmaps it.
#include "module_entry.h"

namespace {

__attribute__((constructor)) void OnLoad() { ModuleEntry(DLL_PROCESS_ATTACH); }
__attribute__((destructor)) void OnUnload() { ModuleEntry(DLL_PROCESS_DETACH); }

} // namespace
