/*
 * Loads the checksum module and hands out its table once the build and the function pointers have
 * been checked.
 */
#include "modules/digest_module.h"

#include "driver/tool_error.h"
#include "modules/own_module.h"

namespace calstool {

namespace {

constexpr const char kLabel[] = "checksum module";

const DigestModuleTable &Load() {
  HMODULE module = LoadOwnModule("calstool-digest", kLabel);
  auto entry =
      OwnModuleEntry<CalstoolDigestModuleFn>(module, CALSTOOL_DIGEST_MODULE_ENTRY, kLabel);
  const DigestModuleTable *table = entry();
  // Has to come before the pointer tests below, which read through table: a null one ends here.
  CheckModuleTable(table, table ? table->level : 0, table ? table->version : nullptr,
                   kDigestModuleLevel, kLabel);
  if (table->start == nullptr || table->add == nullptr || table->finish == nullptr ||
      table->end == nullptr || table->library_version == nullptr)
    throw ToolError(kLabel, "the module's table is incomplete");
  return *table;
}

} // namespace

const DigestModuleTable &DigestModule() {
  // When Load throws, the static stays uninitialised and the next call runs Load again.
  static const DigestModuleTable &table = Load();
  return table;
}

} // namespace calstool
