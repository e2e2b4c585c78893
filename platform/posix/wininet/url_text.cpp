#include "url_text.h"

#include <curl/curl.h>

#include <memory>

namespace wininet {

namespace {

struct UrlDeleter {
  void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;

// Any scheme is parsed, not only those libcurl can fetch: a file: or mem:
// URL is still a URL, only not one this module fetches.
constexpr unsigned int kParseFlags = CURLU_NON_SUPPORT_SCHEME;

struct CurlTextDeleter {
  void operator()(char *text) const { curl_free(text); }
};

std::optional<std::string> Part(CURLU *url, CURLUPart part) {
  char *text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr)
    return std::nullopt;
  std::unique_ptr<char, CurlTextDeleter> held(text); // freed also when the copy throws
  return std::string(held.get());
}

UrlPtr Parse(const std::string &text) {
  UrlPtr url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), kParseFlags) != CURLUE_OK)
    return nullptr;
  return url;
}

} // namespace

std::optional<std::string> CombineUrl(const std::string &base, const std::string &reference) {
  if (base.empty()) {
    UrlPtr absolute = Parse(reference);
    return absolute ? Part(absolute.get(), CURLUPART_URL) : reference;
  }
  UrlPtr url = Parse(base);
  if (!url)
    return std::nullopt;
  // Setting a URL on a parsed one resolves it as a reference against it.
  if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), kParseFlags) != CURLUE_OK)
    return std::nullopt;
  return Part(url.get(), CURLUPART_URL);
}

std::optional<std::string> CanonicalUrl(const std::string &text) {
  UrlPtr url = Parse(text);
  if (!url || curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
    return std::nullopt;
  return Part(url.get(), CURLUPART_URL);
}

std::string SchemeOf(const std::string &text) {
  UrlPtr url = Parse(text);
  if (!url)
    return std::string();
  return Part(url.get(), CURLUPART_SCHEME).value_or(std::string());
}

bool IsFetchedScheme(const std::string &scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp";
}

} // namespace wininet
