// Fetching one resource whole with libcurl, as an online InternetOpenUrlW
// does: redirects are followed by hand so that each hop is checked.
#pragma once

#include "url_cache.h"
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
  std::string final_url; // canonical URL of the hop that served the resource
  Resource resource;     // set when error is 0
};

// Fetches a canonical http:, https: or ftp: URL. Every hop must be one of
// those schemes, an https: hop never leads to http:, an HTTP status of 400
// or more fails, and certificates are verified.
FetchResult Fetch(const std::string &url, const ConnectionSettings &settings);

} // namespace wininet
