#include "textconv.h"

#include <memory>
#include <new>

namespace {

constexpr UINT kCopyFlags = GMEM_MOVEABLE | GMEM_DDESHARE;

// A locked movable block of bytes, or null.
void *LockedBlock(SIZE_T bytes) {
  HGLOBAL block = GlobalAlloc(kCopyFlags, bytes);
  if (block == nullptr)
    return nullptr;
  void *address = GlobalLock(block);
  if (address == nullptr)
    GlobalFree(block);
  return address;
}

// Builds a string object from a converted copy. The holder releases the
// copy on every path, also when building the string throws.
template <typename Result, typename Char> Result TakeCopy(Char *copy) {
  if (copy == nullptr)
    throw std::bad_alloc();
  std::shared_ptr<Char> holder(copy, [](Char *p) { FreeConverted(p); });
  return Result(holder.get());
}

} // namespace

char *WideToAnsi(const WCHAR *text) {
  if (text == nullptr)
    return nullptr;
  int units = lstrlenW(text) + 1;
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0)
    return nullptr;
  auto copy = static_cast<char *>(LockedBlock(static_cast<SIZE_T>(bytes)));
  if (copy == nullptr)
    return nullptr;
  // The conversion itself may fail too (the platform's own memory); a copy
  // it did not fill is no name at all.
  if (WideCharToMultiByte(CP_ACP, 0, text, units, copy, bytes, nullptr, nullptr) != bytes) {
    FreeConverted(copy);
    return nullptr;
  }
  return copy;
}

WCHAR *AnsiToWide(const char *text) {
  if (text == nullptr)
    return nullptr;
  int bytes = lstrlenA(text) + 1;
  int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
  if (units <= 0)
    return nullptr;
  auto copy = static_cast<WCHAR *>(LockedBlock(static_cast<SIZE_T>(units) * sizeof(WCHAR)));
  if (copy == nullptr)
    return nullptr;
  if (MultiByteToWideChar(CP_ACP, 0, text, bytes, copy, units) != units) {
    FreeConverted(copy);
    return nullptr;
  }
  return copy;
}

int32_t FreeConverted(void *copy) {
  if (copy != nullptr) {
    HGLOBAL block = GlobalHandle(copy);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  return 0;
}

std::string ToAnsiString(const WString &text) {
  return TakeCopy<std::string>(WideToAnsi(text.c_str()));
}

WString ToWideString(const std::string &text) {
  return TakeCopy<WString>(AnsiToWide(text.c_str()));
}
