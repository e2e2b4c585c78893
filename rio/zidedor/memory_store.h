// The process-wide store of named byte blobs behind the memory streams.
#pragma once

#include "win32.h"

#include <memory>
#include <mutex>
#include <vector>

struct Blob {
  std::mutex mutex; // guards bytes
  std::vector<unsigned char> bytes;
};
using BlobPtr = std::shared_ptr<Blob>;

// The blob under name, or null.
BlobPtr FindBlob(const WString &name);
// The blob under name, emptied, or a new one; null when fail_if_exists is
// set and the name is taken. Throws std::bad_alloc.
BlobPtr CreateBlob(const WString &name, bool fail_if_exists);
// Forgets name; false when it was not there.
bool RemoveBlob(const WString &name);
