// A stream driver library for the routing tests, shaped by compile
// definitions: its table's version, the export it offers, and slots it
// leaves empty. It records what it receives for the tests to read back.
#include "ruzivoz/abi.h"
#include "ruzivoz/iofuncs.h"

#include <string>

#ifndef FIXTURE_TABLE_VERSION
#define FIXTURE_TABLE_VERSION 4
#endif

namespace {

std::string last_call;
const void *last_base_url = nullptr;
int32_t last_format = 0, last_open_param = 0, last_flags = 0, last_context = 0;

// The name as the slot received it, with its width: "wide:..." or "ansi:...".
std::string Describe(const void *name) {
  std::string text = FIXTURE_TABLE_VERSION == 4 ? "wide:" : "ansi:";
  if (FIXTURE_TABLE_VERSION == 4) {
    for (auto unit = static_cast<const char16_t *>(name); *unit != 0; ++unit)
      text.push_back(*unit < 0x80 ? static_cast<char>(*unit) : '?');
  } else {
    text += static_cast<const char *>(name);
  }
  return text;
}

int32_t RUZ_CALL Create(const void *name, int32_t format, int32_t open_param,
                        const void *base_url, int32_t flags) {
  last_call = "create " + Describe(name);
  last_format = format, last_open_param = open_param, last_flags = flags;
  last_base_url = base_url;
#ifdef FIXTURE_OPEN_RETURNS_ZERO
  return 0;
#else
  return 41;
#endif
}

int32_t RUZ_CALL Open(const void *name, int32_t format, int32_t open_param, const void *base_url,
                      int32_t flags) {
  last_call = "open " + Describe(name);
  last_format = format, last_open_param = open_param, last_flags = flags;
  last_base_url = base_url;
#ifdef FIXTURE_OPEN_RETURNS_ZERO
  return 0;
#else
  return 42;
#endif
}

[[maybe_unused]] int32_t RUZ_CALL Close(int32_t handle) {
  last_call = "close " + std::to_string(handle);
  return -7; // a failing close still ends the stream
}

int32_t RUZ_CALL Write(int32_t handle, const void *, int32_t count) {
  last_call = "write " + std::to_string(handle);
  return count; // this library's writes answer with their count
}

int32_t RUZ_CALL Read(int32_t handle, void *buffer, int32_t count) {
  last_call = "read " + std::to_string(handle);
  auto bytes = static_cast<char *>(buffer);
  for (int32_t i = 0; i < count; ++i)
    bytes[i] = 'f';
  return count;
}

int32_t RUZ_CALL Seek(int32_t handle, int32_t offset, int32_t origin) {
  last_call = "seek " + std::to_string(handle) + " " + std::to_string(origin);
  return offset * 2;
}

[[maybe_unused]] int32_t RUZ_CALL Remove(const void *name, int32_t context) {
  last_call = "remove " + Describe(name);
  last_context = context;
  return 0;
}

#ifdef FIXTURE_NO_CLOSE
constexpr IOCloseFn kClose = nullptr;
#else
constexpr IOCloseFn kClose = Close;
#endif
#ifdef FIXTURE_NO_REMOVE
constexpr IORemoveFn kRemove = nullptr;
#else
constexpr IORemoveFn kRemove = Remove;
#endif

const IOFuncs kTable = {FIXTURE_TABLE_VERSION, Create, kRemove, Open, kClose, Write, Read, Seek,
                        {}};

} // namespace

extern "C" {

#if defined(FIXTURE_EXPORT_ANSI_NAME)
RUZ_DLL_EXPORT const IOFuncs *RUZ_CALL RIOGetIOFuncs() { return &kTable; }
#elif !defined(FIXTURE_NO_EXPORT)
RUZ_DLL_EXPORT const IOFuncs *RUZ_CALL RIOGetIOFuncsW() { return &kTable; }
#endif

RUZ_DLL_EXPORT const char *FixtureLastCall() { return last_call.c_str(); }
RUZ_DLL_EXPORT const void *FixtureLastBaseUrl() { return last_base_url; }
RUZ_DLL_EXPORT void FixtureLastArguments(int32_t *format, int32_t *open_param, int32_t *flags,
                                         int32_t *context) {
  *format = last_format, *open_param = last_open_param, *flags = last_flags;
  *context = last_context;
}

} // extern "C"
