// Reading the tag library's file version through the platform's version
// resource functions.
#include "tag_library_version.h"

#include "tag_library.h"

#include "win32.h"
#include "zelmem.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr DWORD kPathSize = 260;
constexpr DWORD kLongestPath = 32768;

struct GlobalBlockFree {
  void operator()(void *block) const { FreeGlobalBlock(block); }
};

// Throws std::bad_alloc when the platform call that just failed ran out of
// memory: that tells nothing about the library, and no answer is kept.
void ThrowIfOutOfMemory() {
  if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
    throw std::bad_alloc();
}

// The module's path, held whole; empty when it cannot be had.
std::vector<char> ModulePath(HMODULE module) {
  for (DWORD size = kPathSize; size <= kLongestPath; size *= 2) {
    std::vector<char> path(size, 0);
    DWORD length = GetModuleFileNameA(module, path.data(), size);
    if (length == 0) {
      ThrowIfOutOfMemory();
      break;
    }
    if (length < size) // a cut path fills the buffer
      return path;
  }
  return {};
}

// Accumulates the decimal digits of text[at, end) up to a '.' and returns
// where it stopped.
std::size_t ParseNumber(const char *text, std::size_t at, std::size_t end, int32_t &number) {
  uint32_t value = 0;
  while (at < end && text[at] != 0 && text[at] != '.') {
    int32_t digit = static_cast<int32_t>(static_cast<signed char>(text[at])) - '0';
    value = value * 10u + static_cast<uint32_t>(digit);
    ++at;
  }
  number = static_cast<int32_t>(value);
  return at;
}

} // namespace

TagLibVersion ParseVersionText(const char *text, std::size_t length) {
  TagLibVersion version = kTagLibVersionEmpty;
  std::size_t at = ParseNumber(text, 0, length, version.major);
  if (at < length && text[at] == '.')
    ParseNumber(text, at + 1, length, version.minor);
  return version;
}

TagLibVersion ReadTagLibVersion() {
  HMODULE module = GetModuleHandleA(kTagLibraryModule);
  if (module == nullptr) {
    ThrowIfOutOfMemory();
    return kTagLibVersionUndetermined;
  }
  std::vector<char> path = ModulePath(module);
  if (path.empty())
    return kTagLibVersionUndetermined;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path.data(), &handle);
  if (size == 0) {
    ThrowIfOutOfMemory();
    return kTagLibVersionUndetermined;
  }
  std::unique_ptr<void, GlobalBlockFree> block(AllocGlobalBlock(size, true));
  if (!block)
    throw std::bad_alloc();
  if (!GetFileVersionInfoA(path.data(), handle, size, block.get())) {
    ThrowIfOutOfMemory();
    return kTagLibVersionEmpty;
  }

  void *translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.get(), "\\VarFileInfo\\Translation", &translation, &length))
    return kTagLibVersionUndetermined;
  if (length < 2 * sizeof(WORD)) // empty, or too short to hold language and code page
    return kTagLibVersionEmpty;
  const auto *words = static_cast<const WORD *>(translation);
  char name[64];
  std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\FileVersion",
                static_cast<unsigned>(words[0]), static_cast<unsigned>(words[1]));

  void *text = nullptr;
  if (!VerQueryValueA(block.get(), name, &text, &length))
    return kTagLibVersionUndetermined;
  if (length == 0)
    return kTagLibVersionEmpty;
  return ParseVersionText(static_cast<const char *>(text), length);
}
