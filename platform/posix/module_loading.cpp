// Here LoadLibraryW itself looks beside the asking module first, then in
// its private folder, then on the loader's default path, and never in the
// current directory.
#include "module_loading.h"

#include "internal.h"

#include <dlfcn.h>

HMODULE LoadCompanionModule(LPCWSTR name) { return LoadLibraryW(name); }

HMODULE LoadSystemModule(LPCWSTR name) { return LoadLibraryW(name); }

HMODULE LoadPrivateModule(const std::string &file, const std::string &folder,
                          std::string &searched) {
  return posix_layer::OrOutOfMemory<HMODULE>(nullptr, [&]() -> HMODULE {
    std::string own = posix_layer::OwnModuleDirectory();
    if (own.empty()) {
      searched = "the directory of the module that asks, which the loader does not name";
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    std::string installed = own + folder + "/";
    searched = own + " or " + installed;
    for (const std::string &directory : {own, installed})
      if (void *module = dlopen((directory + file).c_str(), RTLD_NOW | RTLD_LOCAL))
        return module;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  });
}
