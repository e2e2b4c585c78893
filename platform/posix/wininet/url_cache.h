// The cache of fetched resources, kept for the life of the process and
// shared by all its threads. The bytes are in nameless temporary files
// (resource_file.h), so another process never sees what this one fetched
// and the cache takes no memory in proportion to what it holds.
#pragma once

#include "resource_file.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace wininet {

class UrlCache {
public:
  explicit UrlCache(uint64_t limit_bytes) : limit_bytes_(limit_bytes) {}

  // Keeps a resource under each of the canonical URLs given (the one asked
  // for and, after redirects, the one that served it), replacing what they
  // named. Its bytes count once. When the cache holds more than its limit,
  // the oldest resources leave it first; the newest always stays, so that
  // an open can be served what it just fetched. Handles that read a
  // resource keep it alive. Throws std::bad_alloc, leaving the cache as it
  // was or without the new resource.
  void Store(const std::vector<std::string> &urls, const Resource &resource);
  // The resource kept under a canonical URL, or null.
  Resource Find(const std::string &url);
  // The bytes of the resources kept.
  uint64_t bytes();

private:
  struct Entry {
    Resource resource;
    std::vector<std::string> urls;
  };
  using Place = std::list<Entry>::iterator;

  void Forget(const std::string &url);
  void Remove(Place entry);

  const uint64_t limit_bytes_;
  std::mutex mutex_;
  std::list<Entry> order_; // oldest first
  std::unordered_map<std::string, Place> places_;
  uint64_t bytes_ = 0;
};

// The process's cache, which holds 256 MiB before its oldest resources go.
UrlCache &ProcessCache();

} // namespace wininet
