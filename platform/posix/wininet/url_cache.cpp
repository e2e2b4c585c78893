/*
 * Keeps resources in a list ordered by when they were stored, with a map from each URL to its list
 * entry. Storing drops what the URLs named before, links the new entry at the back and evicts from
 * the front; a lookup does not change the order. The public calls take the mutex, and the private
 * helpers count on it being held.
 */
#include "url_cache.h"

#include <algorithm>
#include <new>

namespace wininet {

void UrlCache::Store(const std::vector<std::string> &urls, const Resource &resource) {
  std::list<Entry> fresh;
  fresh.push_back(Entry{resource, urls});
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string &url : urls)
    Forget(url);
  order_.splice(order_.end(), fresh);
  Place entry = std::prev(order_.end());
  bytes_ += resource->size();
  try {
    for (const std::string &url : urls)
      places_[url] = entry;
  } catch (const std::bad_alloc &) {
    // Names not yet entered in the map are simply not found by Remove, so a half-finished entry
    // comes out whole.
    Remove(entry);
    throw;
  }
  // With a limit of 256 MiB, 200 held and 100 arriving make 300, so the older 200 leave.
  while (bytes_ > limit_bytes_ && order_.size() > 1)
    Remove(order_.begin());
}

Resource UrlCache::Find(const std::string &url) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = places_.find(url);
  return found == places_.end() ? nullptr : found->second->resource;
}

uint64_t UrlCache::bytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

// The URL names nothing any more; a resource left without names leaves.
void UrlCache::Forget(const std::string &url) {
  auto found = places_.find(url);
  if (found == places_.end())
    return;
  Place entry = found->second;
  places_.erase(found);
  std::vector<std::string> &names = entry->urls;
  names.erase(std::remove(names.begin(), names.end(), url), names.end());
  if (names.empty())
    Remove(entry);
}

void UrlCache::Remove(Place entry) {
  for (const std::string &url : entry->urls) {
    auto found = places_.find(url);
    if (found != places_.end() && found->second == entry)
      places_.erase(found);
  }
  // The size must be read before the erase, which destroys the entry.
  bytes_ -= entry->resource->size();
  order_.erase(entry);
}

UrlCache &ProcessCache() {
  static UrlCache cache(uint64_t(256) << 20);
  return cache;
}

} // namespace wininet
