// Whether the test runs as a Windows program under Wine, so that a test of
// something Wine does not do can skip with the reason:
//   if (test_support::RunningUnderWine()) GTEST_SKIP() << "Wine lacks ...";
#pragma once

#include "win32.h"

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

} // namespace test_support
