// Loading a module of calstool's own: code that only some jobs need, kept
// out of the program so that the libraries it links are loaded the first
// time such a job runs rather than at every start.
#pragma once

#include "win32.h"

#include <cstdint>
#include <string>

namespace calstool {

// The module named stem ("calstool-pdf": libcalstool-pdf.so, or
// calstool-pdf.dll on Windows) by its full path, beside the program or
// library that holds this code, or in the private folder of the installed
// tree; never through the current directory. label names it in messages
// ("PDF module"). Throws ToolError when it cannot be loaded. The module
// stays loaded for the life of the process.
HMODULE LoadOwnModule(const std::string &stem, const std::string &label);

// Where LoadOwnModule looks after the folder of the binary that holds this
// code: folder, relative to that one, in place of the installed tree's
// private folder. For a host other than calstool (the Python extension),
// whose own place in a tree is another; called before the first job.
void UseOwnModulesIn(const std::string &folder);

// The module's entry point name, as Fn; throws ToolError naming label when
// the module has none.
template <typename Fn> Fn OwnModuleEntry(HMODULE module, const char *name, const std::string &label);

// Throws ToolError naming label unless a module's table, of the given level
// and version, is one of this build's (expected_level, CALSTOOL_VERSION):
// the records a table passes are the program's own. A null table is a
// module that refused to start.
void CheckModuleTable(const void *table, uint32_t level, const char *version,
                      uint32_t expected_level, const std::string &label);

// The ToolError for a module that has no such entry point.
[[noreturn]] void ThrowNoEntry(const std::string &label, const char *name);

template <typename Fn> Fn OwnModuleEntry(HMODULE module, const char *name, const std::string &label) {
  Fn entry = ProcAs<Fn>(GetProcAddress(module, name));
  if (entry == nullptr)
    ThrowNoEntry(label, name);
  return entry;
}

} // namespace calstool
