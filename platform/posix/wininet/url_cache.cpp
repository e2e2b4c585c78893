#include "url_cache.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>

namespace wininet {

namespace {

constexpr std::size_t kLimitBytes = std::size_t(256) << 20;

class UrlCache {
public:
  void Store(const std::string &url, const Resource &resource) {
    std::lock_guard<std::mutex> lock(mutex_);
    Remove(url);
    order_.push_back(url);
    try {
      entries_[url] = Entry{resource, std::prev(order_.end())};
    } catch (...) {
      order_.pop_back();
      throw;
    }
    bytes_ += resource->size();
    while (bytes_ > kLimitBytes && order_.size() > 1) {
      std::string oldest = order_.front();
      Remove(oldest);
    }
  }

  Resource Find(const std::string &url) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(url);
    return found == entries_.end() ? nullptr : found->second.resource;
  }

private:
  struct Entry {
    Resource resource;
    std::list<std::string>::iterator age; // place in order_
  };

  void Remove(const std::string &url) {
    auto found = entries_.find(url);
    if (found == entries_.end())
      return;
    bytes_ -= found->second.resource->size();
    order_.erase(found->second.age);
    entries_.erase(found);
  }

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> order_; // oldest first
  std::size_t bytes_ = 0;
};

UrlCache &Cache() {
  static UrlCache cache;
  return cache;
}

} // namespace

void CacheStore(const std::string &url, const Resource &resource) { Cache().Store(url, resource); }

Resource CacheFind(const std::string &url) { return Cache().Find(url); }

} // namespace wininet
