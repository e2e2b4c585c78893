// The bytes of one fetched resource, kept in a temporary file that has no
// name: it is made unlinked (or unlinked at once), so no other process can
// open it by name, and the system frees its space when the last handle to
// it closes, also when the process dies. Memory does not follow the size of
// a resource, only the disk of the temporary directory does.
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace wininet {

class ResourceFile {
public:
  // An empty file in $TMPDIR, or /tmp. Null with error set when none can
  // be made: ERROR_DISK_FULL when the disk is full, ERROR_NOT_ENOUGH_MEMORY
  // when memory ran out, else ERROR_CANNOT_MAKE. It may also throw
  // std::bad_alloc, before any file is made.
  static std::unique_ptr<ResourceFile> Create(DWORD &error);
  ~ResourceFile();
  ResourceFile(const ResourceFile &) = delete;
  ResourceFile &operator=(const ResourceFile &) = delete;

  // Adds bytes at the end. False with error set when they could not all be
  // written (ERROR_DISK_FULL when the disk is full).
  bool Append(const char *data, std::size_t length, DWORD &error);
  // Copies up to count bytes from offset into buffer, fewer only at the
  // end. False with error set on a failed read.
  bool ReadAt(uint64_t offset, void *buffer, std::size_t count, std::size_t &delivered,
              DWORD &error) const;
  uint64_t size() const { return size_; }

private:
  explicit ResourceFile(int descriptor) : descriptor_(descriptor) {}

  int descriptor_;
  uint64_t size_ = 0;
};

// A resource once fetched whole: shared by the cache and the handles that
// read it, and no longer written.
using Resource = std::shared_ptr<const ResourceFile>;

} // namespace wininet
