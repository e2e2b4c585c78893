// The objects behind HINTERNET values and the table that issues them. A
// handle is a number that is never issued twice, so a closed or invented
// handle finds nothing.
#pragma once

#include "transfer.h"
#include "url_cache.h"
#include "wininet_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace wininet {

struct InternetObject {
  virtual ~InternetObject() = default;
};

// A root handle from InternetOpenW.
struct Session : InternetObject {
  ConnectionSettings settings;
  bool offline = false;
};

// A URL handle from InternetOpenUrlW: a resource and a position in it.
struct OpenResource : InternetObject {
  explicit OpenResource(Resource data) : data(std::move(data)) {}
  const Resource data;
  std::mutex mutex; // guards position
  uint64_t position = 0;
};

// Registers an object; returns its new handle, or null when none can be had.
HINTERNET IssueHandle(std::shared_ptr<InternetObject> object);
// The object of a live handle, or null.
std::shared_ptr<InternetObject> FindHandle(HINTERNET handle);
// Forgets a live handle; false when it was not one.
bool CloseHandleOf(HINTERNET handle);
// The number of live handles.
std::size_t LiveHandles();

} // namespace wininet
