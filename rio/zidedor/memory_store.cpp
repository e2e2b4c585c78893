/*
 * Maps names to shared blobs under one mutex. Callers get a shared pointer, so a blob outlives its
 * removal while a stream holds it.
 */
#include "memory_store.h"

#include <map>

namespace {

struct Store {
  std::mutex mutex; // guards blobs
  std::map<WString, BlobPtr> blobs;
};

Store &TheStore() {
  static Store store;
  return store;
}

} // namespace

BlobPtr FindBlob(const WString &name) {
  Store &store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  auto found = store.blobs.find(name);
  return found == store.blobs.end() ? nullptr : found->second;
}

BlobPtr CreateBlob(const WString &name, bool fail_if_exists) {
  Store &store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  // Indexing inserts a null pointer for a new name, so a null slot means the name was free.
  BlobPtr &slot = store.blobs[name];
  if (slot) {
    if (fail_if_exists)
      return nullptr;
    // Lock order is store, then blob; taking them the other way round could deadlock.
    std::lock_guard<std::mutex> blob_lock(slot->mutex);
    slot->bytes.clear(); // streams open on it see it replaced, as with a file
    return slot;
  }
  slot = std::make_shared<Blob>();
  return slot;
}

bool RemoveBlob(const WString &name) {
  Store &store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  return store.blobs.erase(name) != 0;
}
