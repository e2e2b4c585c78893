// Reading back what the fixture stream driver received, through the module
// the routing loaded.
#pragma once

#include "win32.h"

#include <string>

namespace rio_test {

// Finds the stream driver that the routing has loaded and calls its exports to see what it last
// received. GetModuleHandleA loads nothing, so a null handle tells a test that no fixture is
// loaded; LastCall turns that into "no fixture", while the other readers are for use after a
// routed call.
inline HMODULE LoadedFixture() { return GetModuleHandleA("zidedor"); }

inline std::string LastCall() {
  using Fn = const char *(*)();
  HMODULE module = LoadedFixture();
  Fn fn = module != nullptr ? ProcAs<Fn>(GetProcAddress(module, "FixtureLastCall")) : nullptr;
  return fn != nullptr ? fn() : "no fixture";
}

inline const void *LastBaseUrl() {
  using Fn = const void *(*)();
  return ProcAs<Fn>(GetProcAddress(LoadedFixture(), "FixtureLastBaseUrl"))();
}

struct Arguments {
  int32_t format = 0, open_param = 0, flags = 0, context = 0;
};

inline Arguments LastArguments() {
  using Fn = void (*)(int32_t *, int32_t *, int32_t *, int32_t *);
  Arguments a;
  ProcAs<Fn>(GetProcAddress(LoadedFixture(), "FixtureLastArguments"))(&a.format, &a.open_param,
                                                                       &a.flags, &a.context);
  return a;
}

} // namespace rio_test
