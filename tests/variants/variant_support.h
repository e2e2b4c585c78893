// What the variant tests share: where this program lives, and the driver
// module copied beside it, loaded as a host loads it.
#pragma once

#include "ruzivoz/ruzivoz.h"
#include "vezavoru/vezavoru.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace variant_test {

inline std::filesystem::path ModuleDirectory(HMODULE module) {
  std::vector<char> path(4096, 0);
  DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size())
    return {};
  return std::filesystem::path(std::string(path.data(), length)).parent_path();
}

inline std::filesystem::path ProgramDirectory() { return ModuleDirectory(nullptr); }

// The directory of the loaded tag library; empty when it is not loaded.
inline std::filesystem::path TagLibraryDirectory() {
  HMODULE library = GetModuleHandleA("VEZAVORU.DLL");
  return library == nullptr ? std::filesystem::path() : ModuleDirectory(library);
}

// The copy of the driver module beside this program, with its entry table.
class DriverModule {
public:
  DriverModule() {
    module_ = LoadLibraryW(WSTR("ruzivoz"));
    if (module_ == nullptr)
      return;
    auto setup = ProcAs<ZelIFSetupExFn>(GetProcAddress(module_, "ZelIFSetupEx"));
    int32_t version = 0;
    std::memset(&table_, 0, sizeof table_);
    loaded_ = setup != nullptr && setup(&version, &table_, 26) == 0;
  }
  ~DriverModule() {
    if (module_ != nullptr)
      FreeLibrary(module_);
  }
  DriverModule(const DriverModule &) = delete;
  DriverModule &operator=(const DriverModule &) = delete;

  bool loaded() const { return loaded_; }
  std::filesystem::path directory() const { return ModuleDirectory(module_); }
  const DriverEntryTable &table() const { return table_; }

private:
  HMODULE module_ = nullptr;
  bool loaded_ = false;
  DriverEntryTable table_;
};

} // namespace variant_test
