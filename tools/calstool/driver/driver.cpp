#include "driver/driver.h"

#include "driver/tool_error.h"
#include "win32.h"

namespace calstool {

namespace {

// Our interface level: every slot of the table, 23 to 25 included.
constexpr int32_t kInterfaceLevel = 26;

constexpr const char kModuleLabel[] = "driver module";

// The directory this program was started from, for messages.
std::string ProgramDirectory() {
  char path[4096];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path)
    return "the program's directory";
  std::string text(path, length);
  std::size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? text : text.substr(0, slash);
}

bool TableComplete(const DriverEntryTable &table) {
  auto slots = reinterpret_cast<void *const *>(&table);
  for (std::size_t i = 0; i < sizeof table / sizeof(void *); ++i)
    if (slots[i] == nullptr)
      return false;
  return true;
}

} // namespace

Driver::Driver() {
  // A bare name: the platform layer looks beside the module that asks,
  // which is this program, and never in the current directory.
  HMODULE module = LoadLibraryW(WSTR("ruzivoz"));
  if (module == nullptr)
    throw ToolError(kModuleLabel,
                    "cannot load the CALS driver (ruzivoz) from " + ProgramDirectory());
  auto setup = ProcAs<ZelIFSetupExFn>(GetProcAddress(module, "ZelIFSetupEx"));
  if (setup == nullptr)
    throw ToolError(kModuleLabel, "the CALS driver has no ZelIFSetupEx entry point");
  int32_t result = setup(&version_, &entries_, kInterfaceLevel);
  if (result < 0)
    throw ToolError(kModuleLabel, "the CALS driver refused to hand out its entry table", result);
  if (!TableComplete(entries_))
    throw ToolError(kModuleLabel, "the CALS driver's entry table is incomplete");

  CalsDoc *doc = nullptr;
  result = entries_.New(&doc);
  if (result < 0)
    throw ToolError(kModuleLabel, "cannot create a document", result);
  entries_.GetIOFnsW(doc, &streams_);
  entries_.Free(doc);
  // The module stays loaded for the life of the process.
}

const Driver &Driver::Get() {
  static const Driver driver;
  return driver;
}

} // namespace calstool
