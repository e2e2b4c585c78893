// URL texts through libcurl's URL parser: resolving references, the form
// under which a resource is cached, and the scheme.
#pragma once

#include <optional>
#include <string>

namespace wininet {

// The reference resolved against the base URL. A reference that is an
// absolute URL stands alone; with an empty base, one that is not comes back
// unchanged. Nothing when the base is not a URL or the two do not combine.
std::optional<std::string> CombineUrl(const std::string &base, const std::string &reference);

// The URL as the parser writes it (scheme in lower case, unsafe characters
// encoded), without its fragment, which never reaches a server. Nothing
// when the text is not an absolute URL.
std::optional<std::string> CanonicalUrl(const std::string &url);

// The URL's scheme in lower case, or an empty text when it is not a URL.
std::string SchemeOf(const std::string &url);

// True for the schemes this module fetches: http, https and ftp.
bool IsFetchedScheme(const std::string &scheme);

} // namespace wininet
