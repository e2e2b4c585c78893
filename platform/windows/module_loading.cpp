// Windows would search the current directory for a bare name; the search
// is narrowed to the asking module's directory and the system directory.
#include "module_loading.h"

#include <string>

namespace {

// The directory of the module this code is linked into, with its separator.
std::wstring OwnDirectory() {
  // Passing an address inside this code finds the module that contains it, a DLL as well as an
  // executable. The unchanged reference count means that no FreeLibrary is owed for self.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&OwnDirectory), &self))
    return std::wstring();
  // A name that does not fit is cut and returns the buffer's size, so a length equal to the size
  // counts as failure, just like 0.
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size())
    return std::wstring();
  path.resize(length);
  std::size_t slash = path.find_last_of(L"\\/");
  // The separator stays, so callers append a name directly: C:\app\core.dll gives C:\app\.
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring WideFromUtf8(const std::string &text) {
  // The first call only measures and the second fills. The length is passed explicitly, so no
  // terminator is counted, and empty text yields 0 units and an empty string.
  int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (units > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  return wide;
}

std::string Utf8FromWide(const std::wstring &text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], bytes,
                        nullptr, nullptr);
  return narrow;
}

std::wstring WithDllEnding(const std::wstring &name) {
  // Any dot counts as an ending: WININET becomes WININET.dll, while a name such as codec.v2 is
  // passed on unchanged.
  std::size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? name + L".dll" : name;
}

} // namespace

HMODULE LoadCompanionModule(LPCWSTR name) {
  std::wstring directory = OwnDirectory();
  if (!directory.empty()) {
    // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR needs a full path, so this attempt is made only when the
    // own directory is known.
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

// Each candidate by its full path; its own imports come from its directory
// and the system's, never from the current directory.
HMODULE LoadPrivateModule(const std::string &file, const std::string &folder,
                          std::string &searched) {
  std::wstring own = OwnDirectory();
  if (own.empty()) {
    searched = "the directory of the module that asks, which the system does not name";
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::wstring installed = own + WideFromUtf8(folder) + L"\\";
  // Filled in before the attempts, so the caller can name both places in a message if they fail.
  searched = Utf8FromWide(own) + " or " + Utf8FromWide(installed);
  // The asking module's own directory comes first, so a copy there wins over one in the subfolder.
  for (const std::wstring &directory : {own, installed})
    if (HMODULE module = LoadLibraryExW((directory + WideFromUtf8(file)).c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                            LOAD_LIBRARY_SEARCH_SYSTEM32))
      return module;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}
