/*
 * Downloads a URL over http, https or ftp into a temporary file with libcurl and turns each
 * failure into a Win32 or WinINet error code. Fetch sets up one easy handle, then performs one
 * request per hop and follows redirects itself. During a request libcurl passes the body to
 * Collect, which shares a Body with Fetch: Collect stores bytes or stops the transfer, and Fetch
 * then weighs the Body's error, the libcurl code and the HTTP status, in that order.
 */
#include "transfer.h"

#include "url_text.h"
#include "wininet_api.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace wininet {

namespace {

constexpr int kMaxRedirects = 10;
constexpr const char kCaFileVariable[] = "RUZIVOZ_WININET_CA_FILE";

// Runs libcurl's global setup once, also when several threads arrive together. The outcome is
// kept, so after a failure later calls return false without another try.
bool GlobalInit() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

struct EasyDeleter {
  void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

// Where the body of a transfer goes. Only the body of a resource is kept:
// that of a redirect or of an HTTP error ends the transfer at its first
// byte, since only its status counts.
struct Body {
  CURL *easy = nullptr;
  bool has_status = false; // http: or https:, whose status is known before the body
  uint64_t max_bytes = 0;
  // Handed over to the result on success; until then it is deleted with the Body.
  std::unique_ptr<ResourceFile> file;
  DWORD error = 0;         // why the body ended the transfer, when it did
};

size_t Collect(char *data, size_t size, size_t count, void *target) {
  Body *body = static_cast<Body *>(target);
  size_t length = size * count;
  if (body->has_status) {
    long status = 0;
    curl_easy_getinfo(body->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300)
      return 0; // anything but length ends the transfer
  }
  // The file never grows past max_bytes, so the subtraction cannot wrap. With a limit of 100 and
  // 90 bytes stored, a piece of 20 exceeds the remaining 10 and is refused whole. This also covers
  // bodies whose length was not announced.
  if (length > body->max_bytes - body->file->size()) {
    body->error = ERROR_FILE_TOO_LARGE;
    return 0;
  }
  return body->file->Append(data, length, body->error) ? length : 0;
}

DWORD ErrorOf(CURLcode code) {
  switch (code) {
  case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
  case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
  case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
  case CURLE_FILESIZE_EXCEEDED: return ERROR_FILE_TOO_LARGE;
  case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_RESET;
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_INVALID_CA;
  case CURLE_REMOTE_FILE_NOT_FOUND: return ERROR_INTERNET_ITEM_NOT_FOUND;
  case CURLE_LOGIN_DENIED:
  case CURLE_REMOTE_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
  case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
  default: return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

// Called for a status that is neither a success nor a redirect: 403 gives ERROR_ACCESS_DENIED,
// while 404 and 500 both give ERROR_INTERNET_ITEM_NOT_FOUND.
DWORD ErrorOfStatus(long status) {
  return status == 401 || status == 403 || status == 407 ? ERROR_ACCESS_DENIED
                                                         : ERROR_INTERNET_ITEM_NOT_FOUND;
}

void Configure(CURL *easy, const ConnectionSettings &settings, const TransferLimits &limits,
               Body *body) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  // Fetch must see each redirect itself to check the scheme of its target before requesting it.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, limits.connect_seconds);
  // There is no limit on the total time: only a transfer slower than this rate for stall_seconds
  // is ended, as a timeout, so a large but steady download may take as long as it needs.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kMinBytesPerSecond);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.stall_seconds);
  // A length announced past the limit fails before any of the body comes.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char *ca_file = std::getenv(kCaFileVariable); ca_file != nullptr && *ca_file != 0)
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file);
  if (!settings.agent.empty())
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.agent.c_str());
  // Any other access type leaves the proxy unset here, and libcurl then follows the proxy
  // environment variables.
  if (settings.access_type == INTERNET_OPEN_TYPE_DIRECT) {
    curl_easy_setopt(easy, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
  } else if (settings.access_type == INTERNET_OPEN_TYPE_PROXY) {
    curl_easy_setopt(easy, CURLOPT_PROXY, settings.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, settings.proxy_bypass.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
}

// Whether the transfer reached a server at all: a timeout then is one of
// the transfer, not of the connection.
bool Connected(CURL *easy) {
  curl_off_t connect_time = 0;
  return curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time) == CURLE_OK &&
         connect_time > 0;
}

} // namespace

FetchResult Fetch(const std::string &url, const ConnectionSettings &settings) {
  FetchResult result;
  // Taken once and kept in the result, so all hops run under the same limits and the caller can
  // see which applied.
  result.limits = CurrentLimits();
  if (!GlobalInit()) {
    result.error = ERROR_INTERNET_INTERNAL_ERROR;
    return result;
  }
  EasyPtr easy(curl_easy_init());
  if (!easy) {
    result.error = ERROR_NOT_ENOUGH_MEMORY;
    return result;
  }
  Body body;
  body.easy = easy.get();
  body.max_bytes = result.limits.max_bytes;
  body.file = ResourceFile::Create(result.error);
  if (!body.file)
    return result;
  Configure(easy.get(), settings, result.limits, &body);

  std::string current = url;
  std::string previous_scheme;
  // Hop 0 is the given URL and hop 10 the target of the tenth redirect, so at most 11 requests are
  // made; an eleventh redirect leaves the loop.
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    std::string scheme = SchemeOf(current);
    if (!IsFetchedScheme(scheme)) {
      result.error = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
      return result;
    }
    // previous_scheme is empty on the first hop, so a plain http URL is accepted when asked for
    // directly; only a step down from https is refused.
    if (previous_scheme == "https" && scheme == "http") {
      result.error = ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
      return result;
    }
    body.has_status = scheme != "ftp";
    curl_easy_setopt(easy.get(), CURLOPT_URL, current.c_str());
    CURLcode code = curl_easy_perform(easy.get());
    // Once true it stays true, even if a later hop fails to connect.
    result.connected = result.connected || Connected(easy.get());
    long status = 0;
    // For ftp the status stays 0, since libcurl would report an FTP reply code here; the redirect
    // and HTTP error branches below are then skipped.
    if (body.has_status)
      curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    result.http_status = status;
    // Tested before code: libcurl reports a refused body only as CURLE_WRITE_ERROR, which ErrorOf
    // would turn into a mere aborted connection.
    if (body.error != 0) {
      result.error = body.error;
      return result;
    }
    // A body cut short on purpose leaves the status to tell what happened.
    bool status_decides =
        body.has_status && code == CURLE_WRITE_ERROR && (status < 200 || status >= 300);
    // A 404 with a body makes Collect return 0, so code is CURLE_WRITE_ERROR although the server
    // answered; status_decides lets it pass on to ErrorOfStatus.
    if (code != CURLE_OK && !status_decides) {
      result.error = ErrorOf(code);
      return result;
    }
    if (status >= 300 && status < 400) {
      char *location = nullptr;
      // libcurl resolves a relative Location against the current URL. Without a Location, as in a
      // 304, the pointer stays null and the fetch fails.
      curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location);
      std::optional<std::string> next = location != nullptr ? CanonicalUrl(location) : std::nullopt;
      if (!next) {
        result.error = ERROR_HTTP_REDIRECT_FAILED;
        return result;
      }
      previous_scheme = scheme;
      current = *next;
      // The next hop can reuse body.file because Collect stored nothing of the redirect's body, so
      // the file is still empty.
      continue;
    }
    if (status >= 400 || status_decides) {
      result.error = ErrorOfStatus(status);
      return result;
    }
    result.final_url = current;
    // The file becomes shared and const here, so nothing can append to it through the result.
    result.resource = std::move(body.file);
    return result;
  }
  result.error = ERROR_HTTP_REDIRECT_FAILED; // too many redirects
  return result;
}

} // namespace wininet
