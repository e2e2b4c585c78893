// The library's exports: the stream table and the host's calls.
#include "zidedor/zidedor.h"

#include "memory_store.h"
#include "memory_streams.h"
#include "ruzivoz/errors.h"

#include <cstring>
#include <new>

namespace {

// A conversion that failed for want of memory is not an undecodable name.
void ThrowIfOutOfMemory() {
  // This reads the last error of the call that just failed, so it must run before any other
  // platform call can change it.
  if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
    throw std::bad_alloc();
}

// A UTF-8 name as the UTF-16 key the stream table uses; throws
// std::bad_alloc, and gives an empty key for a null or undecodable name.
WString KeyOf(const char *name) {
  if (name == nullptr || *name == 0)
    return WString();
  // With length -1 the count includes the terminator: "abc" gives 4 units, and 0 means failure.
  int units = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  if (units <= 1) {
    ThrowIfOutOfMemory();
    return WString();
  }
  WString key(static_cast<std::size_t>(units), 0);
  if (MultiByteToWideChar(CP_UTF8, 0, name, -1, &key[0], units) != units) {
    ThrowIfOutOfMemory();
    return WString();
  }
  // Drops the converted terminator, so the key equals the one the stream calls build from a plain
  // UTF-16 name.
  key.resize(static_cast<std::size_t>(units - 1));
  return key;
}

} // namespace

extern "C" {

ZIDEDOR_API const IOFuncs *RUZ_CALL RIOGetIOFuncsW(void) { return &MemoryStreamTable(); }

ZIDEDOR_API int32_t RUZ_CALL ZidedorPut(const char *name, const void *bytes, int32_t count) try {
  WString key = KeyOf(name);
  // Checked before CreateBlob, which empties an existing blob, so a refused call leaves the old
  // bytes alone. Null bytes with a count of 0 store an empty blob.
  if (key.empty() || count < 0 || (count > 0 && bytes == nullptr))
    return ERR_INVALID_ARG;
  BlobPtr blob = CreateBlob(key, false);
  std::lock_guard<std::mutex> lock(blob->mutex);
  auto begin = static_cast<const unsigned char *>(bytes);
  blob->bytes.assign(begin, begin + count);
  return 0;
} catch (const std::bad_alloc &) {
  return ERR_NO_MEMORY;
}

ZIDEDOR_API int32_t RUZ_CALL ZidedorSize(const char *name, int32_t *size_out) try {
  // The name is looked up first, so an unknown name gives ERR_NOT_FOUND even when size_out is
  // null.
  BlobPtr blob = FindBlob(KeyOf(name));
  if (!blob)
    return ERR_NOT_FOUND;
  if (size_out == nullptr)
    return ERR_INVALID_ARG;
  // ZidedorPut and MemWrite both keep a blob within INT32_MAX bytes, so the size fits the cast.
  std::lock_guard<std::mutex> lock(blob->mutex);
  *size_out = static_cast<int32_t>(blob->bytes.size());
  return 0;
} catch (const std::bad_alloc &) {
  return ERR_NO_MEMORY;
}

ZIDEDOR_API int32_t RUZ_CALL ZidedorGet(const char *name, void *buffer, int32_t capacity) try {
  BlobPtr blob = FindBlob(KeyOf(name));
  if (!blob)
    return ERR_NOT_FOUND;
  if (capacity < 0 || (capacity > 0 && buffer == nullptr))
    return ERR_INVALID_ARG;
  std::lock_guard<std::mutex> lock(blob->mutex);
  std::size_t size = blob->bytes.size();
  // A blob of 10 bytes and a capacity of 4 copy and return 4; ZidedorSize tells the full length.
  std::size_t copied = size < static_cast<std::size_t>(capacity) ? size : static_cast<std::size_t>(capacity);
  if (copied > 0)
    std::memcpy(buffer, blob->bytes.data(), copied);
  return static_cast<int32_t>(copied);
} catch (const std::bad_alloc &) {
  return ERR_NO_MEMORY;
}

ZIDEDOR_API int32_t RUZ_CALL ZidedorRemove(const char *name) try {
  // Only the name goes: a stream still open on the blob keeps its bytes through its own reference.
  return RemoveBlob(KeyOf(name)) ? 0 : ERR_NOT_FOUND;
} catch (const std::bad_alloc &) {
  return ERR_NO_MEMORY;
}

} // extern "C"
