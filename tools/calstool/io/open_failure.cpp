#include "io/open_failure.h"

#include "driver/tool_error.h"
#include "io/names.h"
#include "ruzivoz/errors.h"
#include "win32.h"
#include "wininet.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace calstool {

namespace {

// Why a local file that the driver could not open stays shut: what the
// system says when even its kind cannot be found (a loop of symbolic
// links, a folder on the way that may not be searched), else what the kind
// tells.
std::string LocalFailureWords(const std::string &name) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::u8path(LocalPath(name));
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found)
    return "no such file";
  if (error)
    return "cannot open it: " + ErrnoWords(error.value());
  if (status.type() == std::filesystem::file_type::directory)
    return "is a directory, not a file";
  if (!std::ifstream(path, std::ios::binary))
    return "cannot open it: permission denied";
  return "cannot open it";
}

#ifndef _WIN32
// WinINet's own codes; the others are the system's, from the file that
// holds what was fetched.
constexpr DWORD kFirstWinInetError = 12000;
constexpr DWORD kLastWinInetError = 12999;

std::string HttpStatus(DWORD status) {
  return status != 0 ? " (HTTP " + std::to_string(status) + ")" : std::string();
}

// What the failure record of our WinINet layer says, in words.
std::string FetchFailureWords(const WinInetFetchFailure &failure) {
  switch (failure.error) {
  case ERROR_INTERNET_TIMEOUT:
    if (!failure.connected)
      return "timed out: its server did not answer within " +
             std::to_string(failure.connect_timeout_seconds) + " s";
    return "timed out: its server sent less than " +
           std::to_string(failure.min_bytes_per_second) + " bytes a second for " +
           std::to_string(failure.stall_timeout_seconds) + " s";
  case ERROR_FILE_TOO_LARGE:
    return "larger than " + std::to_string(failure.max_bytes) +
           " bytes, the most a URL may hold (RUZIVOZ_WININET_MAX_BYTES sets it)";
  case ERROR_INTERNET_CONNECTION_RESET: return "the connection was closed before the end";
  case ERROR_INTERNET_CONNECTION_ABORTED: return "the connection to its server failed";
  case ERROR_INTERNET_CANNOT_CONNECT: return "cannot connect to its server";
  case ERROR_INTERNET_NAME_NOT_RESOLVED: return "its server's name cannot be resolved";
  case ERROR_INTERNET_ITEM_NOT_FOUND:
    if (failure.http_status == 0 || failure.http_status == 404 || failure.http_status == 410)
      return "not there: its server has no such file" + HttpStatus(failure.http_status);
    return "its server answered with an error" + HttpStatus(failure.http_status);
  case ERROR_ACCESS_DENIED: return "its server denied access" + HttpStatus(failure.http_status);
  case ERROR_INTERNET_INVALID_CA: return "its server's certificate is not trusted";
  case ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR:
    return "it redirects from https: to http:, which is refused";
  case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
    return "it redirects to a scheme other than http:, https: and ftp:";
  case ERROR_HTTP_REDIRECT_FAILED: return "its redirects cannot be followed";
  case ERROR_DISK_FULL: return "no room to hold it in the temporary directory";
  case ERROR_CANNOT_MAKE: return "cannot make a temporary file to hold it (see TMPDIR)";
  case ERROR_NOT_ENOUGH_MEMORY: return "out of memory while fetching it";
  default:
    if (failure.error >= kFirstWinInetError && failure.error <= kLastWinInetError)
      return "cannot fetch it (WinINet error " + std::to_string(failure.error) + ")";
    return "cannot fetch it: " + SystemErrorWords(failure.error);
  }
}
#endif

// Why the driver could not open a URL, when the WinINet layer it went
// through kept the reason: ours on POSIX systems does, for the thread that
// opened. The system's WinINet keeps none that outlives the driver's
// fallback to a local open, so there the driver's code is all there is.
std::optional<std::string> UrlFailureWords() {
#ifdef _WIN32
  return std::nullopt;
#else
  HMODULE wininet = GetModuleHandleA("WININET"); // loaded by the driver, never by us
  if (wininet == nullptr)
    return std::nullopt;
  using TakeFn = decltype(&WinInetTakeFetchFailure);
  auto take = ProcAs<TakeFn>(GetProcAddress(wininet, "WinInetTakeFetchFailure"));
  WinInetFetchFailure failure{};
  if (take == nullptr || !take(&failure))
    return std::nullopt;
  return FetchFailureWords(failure);
#endif
}

} // namespace

std::string OpenFailureWords(const std::string &name, int32_t code) {
  bool not_opened = code == ERR_OPEN || code == ERR_NOT_FOUND;
  if (IsLocalName(name) && not_opened)
    return LocalFailureWords(name);
  if (IsUrl(name) && not_opened) {
    if (std::optional<std::string> words = UrlFailureWords())
      return *words;
  }
  if (not_opened)
    return "cannot open it (it is not there, or its server cannot be reached)";
  return Explained("cannot open it", code);
}

} // namespace calstool
