#include "rio_route.h"

#include "iofile.h"
#include "module_loading.h"
#include "ruzivoz/stream_routes.h"

#include <new>

namespace {

using GetIOFuncsFn = const IOFuncs *(RUZ_CALL *)();

constexpr UINT kNoFailureBox = 0x8000;
constexpr uint16_t kOldestTableVersion = 3;

#define RIO_ROW(prefix, library) {WSTR(prefix), WSTR(library)},
RioEntry rio_table[] = {
    RUZIVOZ_STREAM_ROUTES(RIO_ROW){nullptr, nullptr},
};
#undef RIO_ROW

// Loads a row's library and takes its table. A library that yields no table
// stays loaded and unusable; one whose table is too old is unloaded. A load
// that ran out of memory throws std::bad_alloc and leaves the row unfilled,
// so that the next name loads again.
void LoadRow(RioEntry &entry) {
  UINT previous = SetErrorMode(kNoFailureBox);
  HMODULE module = LoadCompanionModule(entry.library);
  const DWORD load_error = GetLastError();
  SetErrorMode(previous);
  if (module == nullptr) {
    if (load_error == ERROR_NOT_ENOUGH_MEMORY)
      throw std::bad_alloc();
    entry.failed.store(1);
    return;
  }
  entry.module.store(module);
  FARPROC proc = GetProcAddress(module, "RIOGetIOFuncsW");
  if (proc == nullptr)
    proc = GetProcAddress(module, "RIOGetIOFuncs");
  if (proc == nullptr)
    return;
  const IOFuncs *funcs = ProcAs<GetIOFuncsFn>(proc)();
  if (funcs == nullptr)
    return;
  if ((funcs->version & 0xFFFF) < kOldestTableVersion) {
    FreeLibrary(module);
    entry.module.store(nullptr);
    entry.failed.store(1);
    return;
  }
  entry.funcs.store(funcs);
}

} // namespace

RioEntry *RioFind(const WCHAR *name) {
  for (RioEntry *entry = rio_table; entry->prefix != nullptr; ++entry) {
    if (WcsNCmp(entry->prefix, name, static_cast<std::size_t>(lstrlenW(entry->prefix))) == 0)
      return entry;
  }
  return nullptr;
}

RioEntry *RioRoute(IoFile *record, const WCHAR *name) {
  RioEntry *entry = RioFind(name);
  if (entry == nullptr)
    return nullptr;
  if (!entry->loaded.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(entry->load_mutex);
    if (!entry->loaded.load(std::memory_order_relaxed)) {
      LoadRow(*entry);
      entry->loaded.store(true, std::memory_order_release);
    }
  }
  if (entry->funcs.load() == nullptr)
    return nullptr;
  if (record != nullptr)
    record->driver = entry;
  return entry;
}
