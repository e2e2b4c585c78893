// The cache of fetched resources, kept in this process's memory for the
// life of the process and shared by all its threads. Nothing is written to
// disk, so another process never sees what this one fetched.
#pragma once

#include <memory>
#include <string>

namespace wininet {

using Resource = std::shared_ptr<const std::string>;

// Keeps a resource under a canonical URL, replacing what was there. When
// the cache holds more than its limit, the oldest resources leave it first;
// the newest always stays. Handles that read a resource keep it alive.
void CacheStore(const std::string &url, const Resource &resource);

// The resource kept under a canonical URL, or null.
Resource CacheFind(const std::string &url);

} // namespace wininet
