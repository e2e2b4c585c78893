#include "url_stream.h"

#include "module_loading.h"
#include "ruzivoz/errors.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// Set when loading WinINet failed; never cleared, so no later open tries.
std::atomic<bool> wininet_missing{false};

constexpr WCHAR kAgent[] = WSTR("ZelFile");
// Room for the combined URL at the first try; a longer one is asked for
// again at the length WinINet reports, so that it is held whole.
constexpr DWORD kCombinedUrlUnits = 1023;
// Request sizes for fetching a resource into the cache and for skipping.
constexpr DWORD kFetchChunk = 32000;
constexpr int32_t kSkipChunk = 8192;

bool HasUrlScheme(const WCHAR *text) {
  return WcsNICmp(text, WSTR("http:"), 5) == 0 || WcsNICmp(text, WSTR("https:"), 6) == 0 ||
         WcsNICmp(text, WSTR("ftp:"), 4) == 0;
}

template <typename Fn> Fn Lookup(HMODULE module, const char *name) {
  return ProcAs<Fn>(GetProcAddress(module, name));
}

// Loads WinINet without the system's message box for a missing file.
HMODULE LoadWinInet() {
  UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadSystemModule(WSTR("WININET"));
  SetErrorMode(previous);
  return module;
}

// The name resolved against the base (an empty base leaves an absolute URL
// as it is). False when the two do not combine.
bool CombineWithBase(HMODULE wininet, const WCHAR *base, const WCHAR *name, WString &combined) {
  auto combine = Lookup<InternetCombineUrlWFn>(wininet, "InternetCombineUrlW");
  if (combine == nullptr)
    return false;
  std::vector<WCHAR> buffer(kCombinedUrlUnits + 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD length = static_cast<DWORD>(buffer.size() - 1);
    if (combine(base, name, buffer.data(), &length, 0)) {
      combined.assign(buffer.data());
      return true;
    }
    // A buffer too small comes back with the length needed; any other
    // failure leaves the length as it was.
    if (length <= buffer.size() - 1)
      return false;
    buffer.assign(static_cast<std::size_t>(length) + 1, 0);
  }
  return false;
}

// Fetches the resource once in full through an online root handle, so that
// the stream's offline handle can then serve it from the cache. False when
// the online handle or its URL could not be opened.
bool FetchIntoCache(IoFile *record, InternetOpenWFn open, InternetOpenUrlWFn open_url,
                    InternetCloseHandleFn close, const WCHAR *url) {
  std::vector<char> scratch(kFetchChunk);
  HINTERNET online = open(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (online == nullptr)
    return false;
  HINTERNET resource = open_url(online, url, nullptr, 0, 0, 0);
  if (resource != nullptr) {
    if (record->read_fn == nullptr)
      record->read_fn = Lookup<InternetReadFileFn>(record->wininet, "InternetReadFile");
    DWORD delivered = 0;
    while (record->read_fn != nullptr &&
           record->read_fn(resource, scratch.data(), kFetchChunk, &delivered) && delivered != 0) {
    }
    close(resource);
  }
  close(online);
  return resource != nullptr;
}

// The open itself, once WinINet is loaded. Handles it opens stay in the
// record, whose release closes them, also when the open fails.
bool OpenThroughWinInet(IoFile *record, const WCHAR *base, const WCHAR *name) {
  WString combined;
  if (!CombineWithBase(record->wininet, base, name, combined) || !HasUrlScheme(combined.c_str()))
    return false;
  auto open = Lookup<InternetOpenWFn>(record->wininet, "InternetOpenW");
  auto open_url = Lookup<InternetOpenUrlWFn>(record->wininet, "InternetOpenUrlW");
  auto close = Lookup<InternetCloseHandleFn>(record->wininet, "InternetCloseHandle");
  if (open == nullptr || open_url == nullptr || close == nullptr)
    return false;
  record->inet =
      open(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_OFFLINE);
  if (record->inet == nullptr)
    return false;
  // From the cache first; a resource not there yet is fetched into it.
  record->url = open_url(record->inet, combined.c_str(), nullptr, 0, 0, 0);
  if (record->url == nullptr) {
    if (!FetchIntoCache(record, open, open_url, close, combined.c_str()))
      return false;
    record->url = open_url(record->inet, combined.c_str(), nullptr, 0, 0, 0);
    if (record->url == nullptr)
      return false;
  }
  if (WcsNICmp(combined.c_str(), WSTR("ftp:"), 4) == 0) {
    record->emulate_seek = 1;
    record->emu_position = 0;
    record->emu_size = 0;
  }
  record->name = std::move(combined); // kept for reopening
  record->url_stream = true;
  return true;
}

// Opens the stream's URL again through its offline root handle, at the
// start. False when there was no URL handle or the new open failed; the
// stream then holds no URL handle.
bool UrlReopen(IoFile *record) {
  auto close = Lookup<InternetCloseHandleFn>(record->wininet, "InternetCloseHandle");
  auto open_url = Lookup<InternetOpenUrlWFn>(record->wininet, "InternetOpenUrlW");
  if (close == nullptr || open_url == nullptr || record->url == nullptr)
    return false;
  close(record->url);
  record->url = open_url(record->inet, record->name.c_str(), nullptr, 0, 0, 0);
  record->emu_position = 0;
  return record->url != nullptr;
}

// Skips forward by reading into scratch, which holds kSkipChunk bytes. The
// counted skip requests count bytes in all, the targeted one reads until
// the position reaches target; both stop at the end of the resource. False
// when a read failed.
bool CountedSkip(IoFile *record, int64_t count, char *scratch) {
  while (count > 0) {
    int32_t request = static_cast<int32_t>(std::min<int64_t>(count, kSkipChunk));
    int32_t delivered = UrlRead(record, scratch, request);
    if (delivered < 0)
      return false;
    if (delivered == 0)
      break;
    count -= request;
  }
  return true;
}

bool TargetedSkip(IoFile *record, int64_t target, char *scratch) {
  while (record->emu_position < target) {
    int32_t request =
        static_cast<int32_t>(std::min<int64_t>(target - record->emu_position, kSkipChunk));
    int32_t delivered = UrlRead(record, scratch, request);
    if (delivered < 0)
      return false;
    if (delivered == 0)
      break;
  }
  return true;
}

// Positioning for URLs without a file pointer (ftp:): forward by reading,
// backward by reopening and reading again from the start; the size is
// learnt by reading to the end the first time a seek counts from it. A
// target before the start fails and leaves the position as it was; one
// past the end stops at the end.
int32_t UrlEmulatedSeek(IoFile *record, int32_t offset, int32_t origin) {
  if (record->url == nullptr)
    return -1;
  char scratch[kSkipChunk];
  int64_t distance = offset;
  if (origin == 2 && record->emu_size != 0) {
    origin = 0;
    distance += record->emu_size;
  }
  bool read_ok = true;
  if (origin == 1) {
    if (distance > 0) {
      read_ok = CountedSkip(record, distance, scratch);
    } else if (distance < 0) {
      int64_t target = record->emu_position + distance;
      if (target < 0 || !UrlReopen(record))
        return -1;
      read_ok = CountedSkip(record, target, scratch);
    }
  } else if (origin == 2) {
    int32_t delivered;
    do {
      delivered = UrlRead(record, scratch, kSkipChunk);
    } while (delivered == kSkipChunk);
    if (delivered < 0)
      return -1; // the size is learnt from the end only, never from a failure
    record->emu_size = record->emu_position;
    if (distance < 0) {
      int64_t target = record->emu_size + distance;
      if (target < 0 || !UrlReopen(record))
        return -1;
      read_ok = CountedSkip(record, target, scratch);
    }
  } else {
    int64_t target = distance;
    if (target < 0)
      return -1;
    if (target > record->emu_position) {
      read_ok = TargetedSkip(record, target, scratch);
    } else if (target < record->emu_position) {
      if (!UrlReopen(record))
        return -1;
      read_ok = CountedSkip(record, target, scratch);
    }
  }
  return read_ok ? record->emu_position : -1;
}

} // namespace

bool UrlOpen(IoFile *record, const WCHAR *name, const WCHAR *base_url) {
  const WCHAR *base = base_url != nullptr ? base_url : WSTR("");
  if (*base == 0 && !HasUrlScheme(name))
    return false; // other names never load WinINet
  if (wininet_missing.load(std::memory_order_acquire))
    return false;
  record->wininet = LoadWinInet();
  if (record->wininet == nullptr) {
    // A load that ran out of memory says nothing about WinINet's absence.
    if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY)
      wininet_missing.store(true, std::memory_order_release);
    return false;
  }
  try {
    return OpenThroughWinInet(record, base, name);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

int32_t UrlRead(IoFile *record, void *buffer, int32_t count) {
  if (record->read_fn == nullptr)
    record->read_fn = Lookup<InternetReadFileFn>(record->wininet, "InternetReadFile");
  if (record->read_fn == nullptr || record->url == nullptr)
    return -1;
  // An emulated position stays a 32-bit offset.
  if (record->emulate_seek == 1)
    count = std::min(count, INT32_MAX - record->emu_position);
  DWORD delivered = 0;
  if (!record->read_fn(record->url, buffer, static_cast<DWORD>(count), &delivered) ||
      delivered > static_cast<DWORD>(count))
    return -1;
  if (record->emulate_seek == 1)
    record->emu_position += static_cast<int32_t>(delivered);
  return static_cast<int32_t>(delivered);
}

int32_t UrlSeek(IoFile *record, int32_t offset, int32_t origin) {
  if (record->emulate_seek == 1)
    return UrlEmulatedSeek(record, offset, origin);
  DWORD method = origin == 1 ? FILE_CURRENT : origin == 2 ? FILE_END : FILE_BEGIN;
  if (record->set_pointer_fn == nullptr)
    record->set_pointer_fn =
        Lookup<InternetSetFilePointerFn>(record->wininet, "InternetSetFilePointer");
  if (record->set_pointer_fn == nullptr || record->url == nullptr)
    return -1;
  DWORD position = record->set_pointer_fn(record->url, offset, nullptr, method, 0);
  // WinINet's -1 comes back as it is; a position of 2^31 or more cannot be
  // told apart from a code.
  if (position > static_cast<DWORD>(INT32_MAX))
    return -1;
  return static_cast<int32_t>(position);
}

int32_t UrlWrite(IoFile *) { return ERR_ACCESS; }

void ReleaseWinInet(IoFile *record) {
  if (record->wininet == nullptr)
    return;
  if (record->inet != nullptr) {
    auto close = Lookup<InternetCloseHandleFn>(record->wininet, "InternetCloseHandle");
    if (close != nullptr) {
      if (record->url != nullptr)
        close(record->url);
      close(record->inet);
    }
  }
  record->url = nullptr;
  record->inet = nullptr;
  FreeLibrary(record->wininet);
  record->wininet = nullptr;
}
