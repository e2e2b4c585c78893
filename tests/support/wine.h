// Whether the test runs as a Windows program under Wine, so that a test of
// something Wine does not do can skip with the reason:
//   if (test_support::RunningUnderWine()) GTEST_SKIP() << "Wine lacks ...";
#pragma once

#include "win32.h"

#ifdef _WIN32
#include <filesystem>
#include <string>
#endif

namespace test_support {

inline bool RunningUnderWine() {
#ifdef _WIN32
  // Wine's ntdll exports its version; Windows' does not.
  static const bool under_wine = [] {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return under_wine;
#else
  return false;
#endif
}

#ifdef _WIN32
// The Linux path of a Windows path, and back, as Wine maps them; empty when
// not under Wine.
inline std::string UnixPathOf(const std::filesystem::path &path) {
  using ToUnix = char *(CDECL *)(LPCWSTR);
  auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr)
    return std::string();
  char *unix_path = to_unix(std::filesystem::absolute(path).wstring().c_str());
  if (unix_path == nullptr)
    return std::string();
  std::string result = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

inline std::wstring DosPathOf(const std::string &unix_path) {
  using ToDos = WCHAR *(CDECL *)(LPCSTR);
  auto to_dos = reinterpret_cast<ToDos>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (to_dos == nullptr)
    return std::wstring();
  WCHAR *dos_path = to_dos(unix_path.c_str());
  if (dos_path == nullptr)
    return std::wstring();
  std::wstring result = dos_path;
  HeapFree(GetProcessHeap(), 0, dos_path);
  return result;
}
#endif

} // namespace test_support
