// The prefix table of external stream drivers. A name that begins with a
// registered prefix is served by that row's library, loaded on the first
// such name and kept for the life of the process.
#pragma once

#include "ruzivoz/iofuncs.h"
#include "win32.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct IoFile;

struct RioEntry {
  RioEntry(const WCHAR *prefix_text, const WCHAR *library_name)
      : prefix(prefix_text), library(library_name) {}

  const WCHAR *prefix;  // leading characters of the names served; null ends the table
  const WCHAR *library; // handed to the module loader
  // 1 once loading failed or the library's table was refused.
  std::atomic<int32_t> failed{0};
  std::atomic<HMODULE> module{nullptr};
  // The library's table, read afresh at every call; set means usable.
  std::atomic<const IOFuncs *> funcs{nullptr};
  // The row is filled once, whoever routes first: under load_mutex, after
  // which loaded is set. A fill that throws leaves loaded clear (an
  // exception is not let through std::call_once, which not every
  // implementation leaves usable after one).
  std::mutex load_mutex;
  std::atomic<bool> loaded{false};
};

// The first row whose prefix begins name (compared with case), or null.
RioEntry *RioFind(const WCHAR *name);
// The usable row that serves name, loading its library on first use, or
// null. A usable row is also stored in record's driver when one is given.
// Throws std::bad_alloc when the library could not be loaded for want of
// memory; the row is loaded again for the next name.
RioEntry *RioRoute(IoFile *record, const WCHAR *name);
