/*
 * Stores a resource's bytes in a nameless temporary file and reads them back by offset. The object
 * owns the descriptor from creation and closes it in its destructor. Appending writes at size_ and
 * moves it on, and reading stops at size_, without using the descriptor's own file position.
 */
#include "resource_file.h"

#include "posix/internal.h"
#include "wininet_api.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

namespace wininet {

namespace {

std::string TemporaryDirectory() {
  const char *directory = std::getenv("TMPDIR");
  return directory != nullptr && *directory != 0 ? directory : "/tmp";
}

// An open, unlinked file in directory, readable and writable by this
// process only; -1 with errno set when none can be made.
int OpenNamelessFile(const std::string &directory) {
#ifdef O_TMPFILE
  // O_EXCL here forbids giving the file a name later with linkat. The three errno values tested
  // next lead to the fallback; another error, such as ENOSPC, is returned at once.
  int nameless = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (nameless >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
    return nameless;
#endif
  // A file system without O_TMPFILE: a unique name, removed at once.
  std::string pattern = directory + "/ruzivoz-url-XXXXXX";
  // mkostemp writes the chosen name over the X's in pattern, so unlink can use it.
  int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor >= 0)
    ::unlink(pattern.c_str());
  return descriptor;
}

} // namespace

std::unique_ptr<ResourceFile> ResourceFile::Create(DWORD &error) {
  int descriptor = OpenNamelessFile(TemporaryDirectory());
  if (descriptor < 0) {
    error = errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_CANNOT_MAKE;
    return nullptr;
  }
  // Until the object exists nothing owns the descriptor, so a failed allocation must close it
  // here.
  std::unique_ptr<ResourceFile> file(new (std::nothrow) ResourceFile(descriptor));
  if (!file) {
    ::close(descriptor);
    error = ERROR_NOT_ENOUGH_MEMORY;
  }
  return file;
}

ResourceFile::~ResourceFile() { ::close(descriptor_); }

bool ResourceFile::Append(const char *data, std::size_t length, DWORD &error) {
  while (length != 0) {
    ssize_t written = ::pwrite(descriptor_, data, length, static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      error = written == 0 ? ERROR_DISK_FULL : posix_layer::Win32ErrorFromErrno(errno);
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
    // Counted piece by piece: after a failure, the bytes already written stay part of the file.
    size_ += static_cast<uint64_t>(written);
  }
  return true;
}

bool ResourceFile::ReadAt(uint64_t offset, void *buffer, std::size_t count,
                          std::size_t &delivered, DWORD &error) const {
  delivered = 0;
  auto out = static_cast<char *>(buffer);
  // With 10 bytes stored, offset 8 and count 5, pread gives 2 and the loop ends with delivered at
  // 2. An offset at or past size_ delivers 0 and still succeeds.
  while (delivered < count && offset + delivered < size_) {
    ssize_t got = ::pread(descriptor_, out + delivered, count - delivered,
                          static_cast<off_t>(offset + delivered));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      error = posix_layer::Win32ErrorFromErrno(errno);
      return false;
    }
    if (got == 0)
      break; // the file is shorter than it was written: nothing more to give
    delivered += static_cast<std::size_t>(got);
  }
  return true;
}

} // namespace wininet
