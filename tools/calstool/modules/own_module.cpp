/*
 * Finds and loads calstool's own modules and turns each way this can fail into a ToolError under
 * the caller's label. The folder searched is one string shared by the process, so a change to it
 * affects only the loads that follow.
 */
#include "modules/own_module.h"

#include "driver/tool_error.h"
#include "module_loading.h"

namespace calstool {

namespace {

std::string ModuleFile(const std::string &stem) {
#ifdef _WIN32
  return stem + ".dll";
#else
  return "lib" + stem + ".so";
#endif
}

// Installed, the modules live in the private folder of the library folder
// (CALSTOOL_PRIVATE_MODULE_DIR, such as "../lib/x86_64-linux-gnu/ruzivoz",
// relative to the program's folder).
std::string &ModuleFolder() {
  static std::string folder = CALSTOOL_PRIVATE_MODULE_DIR;
  return folder;
}

} // namespace

void UseOwnModulesIn(const std::string &folder) { ModuleFolder() = folder; }

HMODULE LoadOwnModule(const std::string &stem, const std::string &label) {
  std::string file = ModuleFile(stem);
  std::string searched;
  // searched receives the places tried, which only the error message needs.
  HMODULE module = LoadPrivateModule(file, ModuleFolder(), searched);
  if (module == nullptr)
    throw ToolError(label, "cannot load " + file + " from " + searched);
  return module;
}

void CheckModuleTable(const void *table, uint32_t level, const char *version,
                      uint32_t expected_level, const std::string &label) {
  if (table == nullptr)
    throw ToolError(label, "the module refused to start");
  // The null test must come before the std::string is built, which may not be made from a null
  // pointer. Level and version both have to match exactly; a newer module is refused like an older
  // one.
  if (level != expected_level || version == nullptr || std::string(version) != CALSTOOL_VERSION)
    throw ToolError(label, "the module is of another build of calstool than " CALSTOOL_VERSION);
}

void ThrowNoEntry(const std::string &label, const char *name) {
  throw ToolError(label, std::string("the module has no entry point ") + name);
}

} // namespace calstool
