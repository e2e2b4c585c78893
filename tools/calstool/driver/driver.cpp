#include "driver/driver.h"

#include "driver/tool_error.h"
#include "driver/wide_text.h"
#include "win32.h"

#include <mutex>

namespace calstool {

namespace {

// Our interface level: every slot of the table, 23 to 25 included.
constexpr int32_t kInterfaceLevel = 26;

constexpr const char kModuleLabel[] = "driver module";

// The directory this program was started from, without its slash; empty
// when the system does not say.
std::string ProgramDirectory() {
  char path[4096];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path)
    return std::string();
  std::string text(path, length);
  std::size_t slash = text.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

#ifdef _WIN32
// The program's own folder, then the system's; the current directory, which
// Windows would search next for a plain LoadLibraryW, is left out.
HMODULE LoadDriverModule(std::string &searched) {
  searched = ProgramDirectory();
  if (searched.empty())
    searched = "the program's directory";
  return LoadLibraryExW(WSTR("ruzivoz.dll"), nullptr,
                        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
#else
// The module by its full path, first beside this program (a build tree),
// then in the library folder the program was installed with, named
// relative to the program's own directory (CALSTOOL_MODULE_DIR, such as
// "../lib/x86_64-linux-gnu") so that an installed tree keeps working
// wherever it is moved. Neither the current directory nor the loader's
// search path takes part: a program never picks up another build's driver.
HMODULE LoadDriverModule(std::string &searched) {
  constexpr const char kModuleFile[] = "libruzivoz.so";
  std::string program = ProgramDirectory();
  if (program.empty()) {
    searched = "the program's directory, which the system does not name";
    return nullptr;
  }
  std::string installed = program + "/" CALSTOOL_MODULE_DIR;
  searched = program + " or " + installed;
  for (const std::string &directory : {program, installed}) {
    WString path = WideFromUtf8(directory + "/" + kModuleFile, kModuleLabel);
    if (HMODULE module = LoadLibraryW(path.c_str()))
      return module;
  }
  return nullptr;
}
#endif

// The path UseModuleAt named, and whether Get() has loaded the driver.
struct ModuleChoice {
  std::mutex lock;
  std::string path;
  bool loaded = false;
};

ModuleChoice &Choice() {
  static ModuleChoice choice;
  return choice;
}

HMODULE LoadNamedModule(const std::string &path, std::string &searched) {
  searched = path;
  WString wide = WideFromUtf8(path, kModuleLabel);
  return LoadLibraryW(wide.c_str());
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
  std::string searched;
  std::string named;
  {
    std::lock_guard<std::mutex> hold(Choice().lock);
    named = Choice().path;
    Choice().loaded = true;
  }
  HMODULE module = named.empty() ? LoadDriverModule(searched) : LoadNamedModule(named, searched);
  if (module == nullptr)
    throw ToolError(kModuleLabel, "cannot load the CALS driver (ruzivoz) from " + searched);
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

void Driver::UseModuleAt(const std::string &path) {
  std::lock_guard<std::mutex> hold(Choice().lock);
  if (Choice().loaded && Choice().path != path)
    throw ToolError(kModuleLabel, "the CALS driver is loaded already, not from " + path);
  Choice().path = path;
}

const Driver &Driver::Get() {
  static const Driver driver;
  return driver;
}

} // namespace calstool
