// Windows would search the current directory for a bare name; the search
// is narrowed to the asking module's directory and the system directory.
#include "module_loading.h"

#include <string>

namespace {

// The directory of the module this code is linked into, with its separator.
std::wstring OwnDirectory() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&OwnDirectory), &self))
    return std::wstring();
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size())
    return std::wstring();
  path.resize(length);
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring WithDllEnding(const std::wstring &name) {
  std::size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? name + L".dll" : name;
}

} // namespace

HMODULE LoadCompanionModule(LPCWSTR name) {
  std::wstring directory = OwnDirectory();
  if (!directory.empty()) {
    std::wstring path = directory + WithDllEnding(name);
    if (HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                            LOAD_LIBRARY_SEARCH_SYSTEM32))
      return module;
  }
  return LoadLibraryExW(WithDllEnding(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE LoadSystemModule(LPCWSTR name) {
  return LoadLibraryExW(WithDllEnding(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
