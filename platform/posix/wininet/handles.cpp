/*
 * Maps opaque handle numbers to shared objects in one process-wide table, to which the free
 * functions at the end forward. The map keeps a reference to an object until its handle is closed,
 * and one mutex guards the map and the counter together. A lookup hands out a further reference,
 * so an object in use outlives the closing of its handle.
 */
#include "handles.h"

#include <cstdint>
#include <new>
#include <unordered_map>

namespace wininet {

namespace {

class HandleTable {
public:
  HINTERNET Issue(std::shared_ptr<InternetObject> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbering starts at 1, so the first handle is not null. last_ moves on only after the
    // insert, so a failed one uses up no number.
    uintptr_t number = last_ + 1;
    try {
      objects_.emplace(number, std::move(object));
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
    last_ = number;
    return reinterpret_cast<HINTERNET>(number);
  }

  std::shared_ptr<InternetObject> Find(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
    return found == objects_.end() ? nullptr : found->second;
  }

  // The object is released outside the lock: the last reference to a
  // resource closes its file, which may free gigabytes of disk.
  bool Close(HINTERNET handle) {
    // Declared before lock and therefore destroyed after it, when the mutex is free again.
    std::shared_ptr<InternetObject> closed;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = objects_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == objects_.end())
      return false;
    closed = std::move(found->second);
    objects_.erase(found);
    return true;
  }

  std::size_t Live() {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.size();
  }

private:
  std::mutex mutex_;
  std::unordered_map<uintptr_t, std::shared_ptr<InternetObject>> objects_;
  uintptr_t last_ = 0;
};

HandleTable &Table() {
  static HandleTable table;
  return table;
}

} // namespace

HINTERNET IssueHandle(std::shared_ptr<InternetObject> object) {
  return Table().Issue(std::move(object));
}

std::shared_ptr<InternetObject> FindHandle(HINTERNET handle) { return Table().Find(handle); }

bool CloseHandleOf(HINTERNET handle) { return Table().Close(handle); }

std::size_t LiveHandles() { return Table().Live(); }

} // namespace wininet
