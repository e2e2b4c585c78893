/*
 * Serves the stream calls from named blobs in memory. Create and open get a blob from the store
 * and wrap it in a stream with its own position and rights, which Issue files under a handle; the
 * later calls find it again by that number. Streams opened on one name share one blob, so what one
 * writes another can read. The table's mutex is held only to look up or change the table, and the
 * blob's mutex while its bytes or size are used.
 */
#include "memory_streams.h"

#include "memory_store.h"
#include "ruzivoz/errors.h"

#include <cstring>
#include <new>
#include <unordered_map>

namespace {

constexpr int32_t kCreateReadOnly = 0x0001;
constexpr int32_t kCreateNewOnly = 0x8000;

struct OpenStream {
  BlobPtr blob;
  // May lie past the blob's end after a seek; reads there deliver nothing and a write fills the
  // gap.
  int32_t position = 0;
  bool can_read = true;
  bool can_write = true;
};
using StreamPtr = std::shared_ptr<OpenStream>;

struct Streams {
  std::mutex mutex; // guards open and next
  std::unordered_map<int32_t, StreamPtr> open;
  int32_t next = 1;
};

Streams &TheStreams() {
  static Streams streams;
  return streams;
}

int32_t Issue(StreamPtr stream) {
  Streams &streams = TheStreams();
  std::lock_guard<std::mutex> lock(streams.mutex);
  // There are 0x7FFFFFFF positive handles, so stopping here leaves at least one free and the
  // search below ends.
  if (streams.open.size() >= 0x7FFFFFFE)
    return ERR_NO_RESOURCES;
  // Handles count up and wrap, skipping those still in use.
  while (streams.open.count(streams.next) != 0)
    streams.next = streams.next == INT32_MAX ? 1 : streams.next + 1;
  int32_t handle = streams.next;
  // Wrapping to 1 keeps handles positive, apart from 0 and the negative error codes.
  streams.next = handle == INT32_MAX ? 1 : handle + 1;
  streams.open.emplace(handle, std::move(stream));
  return handle;
}

StreamPtr Find(int32_t handle) {
  Streams &streams = TheStreams();
  std::lock_guard<std::mutex> lock(streams.mutex);
  auto found = streams.open.find(handle);
  // The caller's copy keeps the stream alive even if another thread closes the handle during the
  // call.
  return found == streams.open.end() ? nullptr : found->second;
}

const WCHAR *Wide(const void *name) { return static_cast<const WCHAR *>(name); }

int32_t RUZ_CALL MemCreate(const void *name, int32_t, int32_t, const void *, int32_t flags) try {
  if (name == nullptr)
    return ERR_CREATE;
  BlobPtr blob = CreateBlob(Wide(name), (flags & kCreateNewOnly) != 0);
  if (!blob)
    return ERR_CREATE;
  auto stream = std::make_shared<OpenStream>();
  stream->blob = std::move(blob);
  stream->can_write = (flags & kCreateReadOnly) == 0;
  return Issue(std::move(stream));
} catch (const std::bad_alloc &) {
  return ERR_NO_MEMORY;
}

int32_t RUZ_CALL MemOpen(const void *name, int32_t, int32_t, const void *, int32_t flags) try {
  if (name == nullptr)
    return ERR_OPEN;
  BlobPtr blob = FindBlob(Wide(name));
  if (!blob)
    return ERR_OPEN;
  auto stream = std::make_shared<OpenStream>();
  stream->blob = std::move(blob);
  // Only the exact read and write values take a right away; 2 and 3 leave both.
  int32_t access = flags & 0x3;
  stream->can_read = access != STREAM_ACCESS_WRITE;
  stream->can_write = access != STREAM_ACCESS_READ;
  return Issue(std::move(stream));
} catch (const std::bad_alloc &) {
  return ERR_NO_MEMORY;
}

int32_t RUZ_CALL MemClose(int32_t handle) {
  Streams &streams = TheStreams();
  std::lock_guard<std::mutex> lock(streams.mutex);
  return streams.open.erase(handle) != 0 ? 0 : ERR_BAD_HANDLE;
}

int32_t RUZ_CALL MemWrite(int32_t handle, const void *bytes, int32_t count) try {
  StreamPtr stream = Find(handle);
  if (!stream)
    return ERR_BAD_HANDLE;
  if (count < 0 || (count > 0 && bytes == nullptr))
    return ERR_INVALID_ARG;
  if (!stream->can_write)
    return ERR_ACCESS;
  // Summed in 64 bits so that it cannot overflow: position 2147483000 plus 1000 bytes is refused
  // before the blob is touched.
  if (int64_t{stream->position} + count > INT32_MAX)
    return ERR_DISK_FULL;
  std::lock_guard<std::mutex> lock(stream->blob->mutex);
  std::vector<unsigned char> &data = stream->blob->bytes;
  // With 6 bytes held, position 10 and count 4, end is 14: the blob grows to 14 and bytes 6 to 9
  // are zero.
  std::size_t end = static_cast<std::size_t>(stream->position) + static_cast<std::size_t>(count);
  if (data.size() < end)
    data.resize(end); // a gap past the old end reads as zeros
  if (count > 0)
    std::memcpy(data.data() + stream->position, bytes, static_cast<std::size_t>(count));
  stream->position += count;
  return 0;
} catch (const std::bad_alloc &) {
  // The blob could not grow, which for a writer is the same as a full disk.
  return ERR_DISK_FULL;
}

int32_t RUZ_CALL MemRead(int32_t handle, void *buffer, int32_t count) {
  StreamPtr stream = Find(handle);
  if (!stream)
    return ERR_BAD_HANDLE;
  if (count < 0 || (count > 0 && buffer == nullptr))
    return ERR_INVALID_ARG;
  if (!stream->can_read)
    return ERR_ACCESS;
  std::lock_guard<std::mutex> lock(stream->blob->mutex);
  const std::vector<unsigned char> &data = stream->blob->bytes;
  std::size_t position = static_cast<std::size_t>(stream->position);
  // Sizes are unsigned, so a position past the end must give 0 here instead of wrapping to a huge
  // count.
  std::size_t left = data.size() > position ? data.size() - position : 0;
  // With 10 bytes held and position 8, a read of 5 delivers 2, and the next one 0.
  std::size_t delivered = left < static_cast<std::size_t>(count) ? left : static_cast<std::size_t>(count);
  if (delivered > 0)
    std::memcpy(buffer, data.data() + position, delivered);
  stream->position += static_cast<int32_t>(delivered);
  return static_cast<int32_t>(delivered);
}

int32_t RUZ_CALL MemSeek(int32_t handle, int32_t offset, int32_t origin) {
  StreamPtr stream = Find(handle);
  if (!stream)
    return ERR_BAD_HANDLE;
  int64_t base;
  if (origin == 0) {
    base = 0;
  } else if (origin == 1) {
    base = stream->position;
  } else if (origin == 2) {
    std::lock_guard<std::mutex> lock(stream->blob->mutex);
    base = static_cast<int64_t>(stream->blob->bytes.size());
  } else {
    return ERR_INVALID_ARG;
  }
  // A target past the end is allowed, and a refused one leaves the position as it was.
  int64_t target = base + offset;
  if (target < 0 || target > INT32_MAX)
    return ERR_SEEK;
  stream->position = static_cast<int32_t>(target);
  return stream->position;
}

int32_t RUZ_CALL MemRemove(const void *name, int32_t) try {
  if (name == nullptr)
    return ERR_DELETE;
  return RemoveBlob(Wide(name)) ? 0 : ERR_NOT_FOUND;
} catch (const std::bad_alloc &) {
  return ERR_NO_MEMORY;
}

// The entries are matched by place, so their order must follow the fields of IOFuncs.
const IOFuncs kTable = {IOFUNCS_VERSION_WIDE, MemCreate, MemRemove, MemOpen, MemClose,
                        MemWrite,             MemRead,   MemSeek,   {}};

} // namespace

const IOFuncs &MemoryStreamTable() { return kTable; }
