// Fetching one resource whole with libcurl, as an online InternetOpenUrlW
// does: redirects are followed by hand so that each hop is checked, and the
// body goes to a nameless temporary file as it comes.
#pragma once

#include "resource_file.h"
#include "transfer_limits.h"
#include "win32.h"

#include <string>

namespace wininet {

// How a root handle reaches servers.
struct ConnectionSettings {
  std::string agent;
  DWORD access_type = 0; // INTERNET_OPEN_TYPE_*
  std::string proxy;     // for INTERNET_OPEN_TYPE_PROXY
  std::string proxy_bypass;
};

struct FetchResult {
  DWORD error = 0;       // 0, or the last error the open reports
  long http_status = 0;  // the last HTTP status a server gave, 0 for none
  bool connected = false; // a server was reached
  TransferLimits limits; // those the fetch ran under
  std::string final_url; // canonical URL of the hop that served the resource
  Resource resource;     // set when error is 0
};

// Fetches a canonical http:, https: or ftp: URL. Every hop must be one of
// those schemes, an https: hop never leads to http:, an HTTP status of 400
// or more fails, and certificates are verified. The limits of the moment
// apply: a server not reached in time or a transfer that crawls fails with
// ERROR_INTERNET_TIMEOUT; a resource larger than the largest allowed, by
// its announced length or by what arrives, with ERROR_FILE_TOO_LARGE; one
// whose connection closes before its announced end with
// ERROR_INTERNET_CONNECTION_RESET.
FetchResult Fetch(const std::string &url, const ConnectionSettings &settings);

} // namespace wininet
