// The exported calls. Each one turns what the parts below it throw (only
// allocation failures) into a failed call: nothing leaves the module as an
// exception.
#include "handles.h"
#include "posix/internal.h"
#include "transfer.h"
#include "transfer_limits.h"
#include "url_cache.h"
#include "url_text.h"
#include "wininet_api.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace wininet;

namespace {

// A null text and an empty one give the same result. The converter's verdict is dropped here, so
// InternetOpenUrlW, which must refuse a bad URL, calls the converter itself.
std::string Utf8OrEmpty(LPCWSTR text) {
  std::string out;
  if (text != nullptr)
    posix_layer::Utf16ToUtf8(text, out);
  return out;
}

// Tells an unknown handle from one of the wrong kind by the last error it sets, so callers return
// their failure value without setting another. The shared pointer returned keeps the object alive
// for the whole call, even if another thread closes the handle meanwhile.
template <typename Object> std::shared_ptr<Object> FindAs(HINTERNET handle) {
  std::shared_ptr<InternetObject> object = FindHandle(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::shared_ptr<Object> typed = std::dynamic_pointer_cast<Object>(object);
  if (!typed)
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return typed;
}

HINTERNET Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// The object belongs to the handle once one is issued; when none can be, it is released with the
// last reference to it.
HINTERNET IssueOrFail(std::shared_ptr<InternetObject> object) {
  HINTERNET handle = IssueHandle(std::move(object));
  return handle != nullptr ? handle : Fail(ERROR_NOT_ENOUGH_MEMORY);
}

// Why the last online open of this thread failed, until it is taken or
// the thread opens a URL again.
thread_local std::optional<WinInetFetchFailure> last_fetch_failure;

// The limits come from the fetch itself, not from a new look at the environment, which may have
// changed since the transfer ran.
WinInetFetchFailure FailureOf(const FetchResult &fetched) {
  WinInetFetchFailure failure{};
  failure.error = fetched.error;
  failure.http_status = static_cast<DWORD>(fetched.http_status);
  failure.connected = fetched.connected ? TRUE : FALSE;
  failure.connect_timeout_seconds = static_cast<DWORD>(fetched.limits.connect_seconds);
  failure.stall_timeout_seconds = static_cast<DWORD>(fetched.limits.stall_seconds);
  failure.min_bytes_per_second = static_cast<DWORD>(kMinBytesPerSecond);
  failure.max_bytes = fetched.limits.max_bytes;
  return failure;
}

// The resource an open URL handle serves: from the cache only for an
// offline open, else fetched now and kept in the cache.
Resource OpenResourceOf(const Session &session, const std::string &url, DWORD flags) {
  // Cleared before either path, so an offline or successful open does not leave an older failure
  // to be taken as its own.
  last_fetch_failure.reset();
  // The flag on the root handle or on this one open is enough; neither can cancel the other.
  if (session.offline || (flags & INTERNET_FLAG_OFFLINE) != 0) {
    Resource cached = ProcessCache().Find(url);
    if (!cached)
      SetLastError(ERROR_FILE_NOT_FOUND);
    return cached;
  }
  FetchResult fetched = Fetch(url, session.settings);
  if (fetched.error != 0) {
    last_fetch_failure = FailureOf(fetched);
    SetLastError(fetched.error);
    return nullptr;
  }
  // If a redirect led from URL a to URL b, the resource is stored under both, and a later offline
  // open of either finds it. Without a redirect the two are equal and one name is enough.
  std::vector<std::string> names{url};
  if (fetched.final_url != url)
    names.push_back(fetched.final_url);
  ProcessCache().Store(names, fetched.resource);
  // Returns the fetched object instead of looking it up again, since another thread's Store could
  // already have evicted it.
  return fetched.resource;
}

} // namespace

HINTERNET WINAPI InternetOpenW(LPCWSTR agent, DWORD access_type, LPCWSTR proxy,
                               LPCWSTR proxy_bypass, DWORD flags) {
  if (access_type != INTERNET_OPEN_TYPE_PRECONFIG && access_type != INTERNET_OPEN_TYPE_DIRECT &&
      access_type != INTERNET_OPEN_TYPE_PROXY)
    return Fail(ERROR_INVALID_PARAMETER);
  try {
    auto session = std::make_shared<Session>();
    session->settings.agent = Utf8OrEmpty(agent);
    session->settings.access_type = access_type;
    session->settings.proxy = Utf8OrEmpty(proxy);
    session->settings.proxy_bypass = Utf8OrEmpty(proxy_bypass);
    session->offline = (flags & INTERNET_FLAG_OFFLINE) != 0;
    return IssueOrFail(std::move(session));
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// The checks run from cheap to costly: handle, text, URL form, scheme, and only then the cache or
// the network. The canonical form is what gets fetched and what keys the cache, so spellings that
// differ only in their fragment share one entry. The scheme check holds for offline opens too.
HINTERNET WINAPI InternetOpenUrlW(HINTERNET root, LPCWSTR url, LPCWSTR, DWORD, DWORD flags,
                                  DWORD_PTR) {
  try {
    std::shared_ptr<Session> session = FindAs<Session>(root);
    if (!session)
      return nullptr;
    std::string text;
    if (url == nullptr || !posix_layer::Utf16ToUtf8(url, text))
      return Fail(ERROR_INVALID_PARAMETER);
    std::optional<std::string> canonical = CanonicalUrl(text);
    if (!canonical)
      return Fail(ERROR_INTERNET_INVALID_URL);
    if (!IsFetchedScheme(SchemeOf(*canonical)))
      return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    Resource resource = OpenResourceOf(*session, *canonical, flags);
    // OpenResourceOf has already set the last error; setting one here would hide the reason.
    if (!resource)
      return nullptr;
    return IssueOrFail(std::make_shared<OpenResource>(std::move(resource)));
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL WINAPI InternetReadFile(HINTERNET file, LPVOID buffer, DWORD count, LPDWORD delivered) {
  if (delivered == nullptr || (buffer == nullptr && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *delivered = 0;
  std::shared_ptr<OpenResource> open = FindAs<OpenResource>(file);
  if (!open)
    return FALSE;
  // Held over both the read and the advance, so two threads reading through one handle get
  // successive pieces, not the same bytes twice. Each handle has its own position, even when
  // several share one cached resource.
  std::lock_guard<std::mutex> lock(open->mutex);
  std::size_t length = 0;
  DWORD error = 0;
  if (!open->data->ReadAt(open->position, buffer, count, length, error)) {
    SetLastError(error);
    return FALSE;
  }
  // Advances by what was read, not by what was asked for, so a short read at the end leaves the
  // position exactly at the end.
  open->position += length;
  *delivered = static_cast<DWORD>(length);
  return TRUE;
}

// Returns the new position from the start of the resource. A failed call leaves the position where
// it was.
DWORD WINAPI InternetSetFilePointer(HINTERNET file, LONG distance, LPVOID reserved, DWORD method,
                                    DWORD_PTR) {
  if (reserved != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  std::shared_ptr<OpenResource> open = FindAs<OpenResource>(file);
  if (!open)
    return INVALID_SET_FILE_POINTER;
  std::lock_guard<std::mutex> lock(open->mutex);
  int64_t size = static_cast<int64_t>(open->data->size());
  int64_t origin;
  switch (method) {
  case FILE_BEGIN: origin = 0; break;
  case FILE_CURRENT: origin = static_cast<int64_t>(open->position); break;
  case FILE_END: origin = size; break;
  default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  // The sum is made in 64 bits, so a 32-bit distance added to a position below 2^31 cannot
  // overflow. With size 100 and position 40, FILE_CURRENT with -50 gives -10 and fails, while +100
  // gives 140 and stops at 100.
  int64_t target = origin + distance;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  open->position = static_cast<uint64_t>(std::min(target, size));
  return static_cast<DWORD>(open->position); // resources stay below 2^31 bytes
}

BOOL WINAPI InternetCloseHandle(HINTERNET handle) {
  if (!CloseHandleOf(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// On entry length holds the buffer's capacity in UTF-16 units; on success it holds the units
// written without the NUL.
BOOL WINAPI InternetCombineUrlW(LPCWSTR base, LPCWSTR relative, LPWSTR buffer, LPDWORD length,
                                DWORD) {
  if (base == nullptr || relative == nullptr || length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::optional<std::string> combined = CombineUrl(Utf8OrEmpty(base), Utf8OrEmpty(relative));
    if (!combined) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    // The size is known only after conversion to UTF-16. A result of 10 units needs a capacity of
    // 11: with 10 the call fails and sets length to 11, with 11 it succeeds and sets length to 10.
    // A null buffer therefore works as a query for the size.
    std::u16string wide = posix_layer::Utf8ToUtf16(combined->data(), combined->size());
    // On a buffer too small the length becomes the units needed, NUL included.
    if (buffer == nullptr || wide.size() >= *length) {
      *length = static_cast<DWORD>(wide.size() + 1);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = 0;
    *length = static_cast<DWORD>(wide.size());
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

DWORD WINAPI WinInetLiveHandleCount() { return static_cast<DWORD>(LiveHandles()); }

// Must run on the thread that made the open, because the record is thread-local. FALSE comes
// without a new last error.
BOOL WINAPI WinInetTakeFetchFailure(WinInetFetchFailure *failure) {
  if (failure == nullptr || !last_fetch_failure)
    return FALSE;
  *failure = *last_fetch_failure;
  last_fetch_failure.reset();
  return TRUE;
}
