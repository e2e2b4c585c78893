// Files with Win32 meanings over POSIX descriptors. A file without write
// bits is read-only as under Windows, also for a privileged user: it refuses
// write access, replacement and deletion. Share modes have no meaning here.
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFileMagic = 0x46494C45; // "FILE"

struct PosixFile {
  uint32_t magic;
  int descriptor;
  DWORD access;
};

PosixFile *FromHandle(HANDLE handle) {
  auto file = static_cast<PosixFile *>(handle);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || file->magic != kFileMagic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return file;
}

bool HasWriteBits(const struct stat &info) { return (info.st_mode & 0222) != 0; }

// Checks what Windows checks before opening: the read-only attribute and
// directories. Returns false with the last error set when the open must fail.
bool MayOpen(const std::string &path, DWORD access, DWORD disposition, bool &exists) {
  struct stat info;
  exists = ::stat(path.c_str(), &info) == 0;
  if (!exists)
    return true;
  if (disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  bool replaces = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (!HasWriteBits(info) && ((access & GENERIC_WRITE) != 0 || replaces)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

int OpenFlags(DWORD access, DWORD disposition) {
  int flags = O_CLOEXEC;
  bool reads = (access & GENERIC_READ) != 0;
  bool writes = (access & GENERIC_WRITE) != 0;
  flags |= writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (disposition) {
  case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
  case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
  case OPEN_ALWAYS: flags |= O_CREAT; break;
  case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
  default: break;
  }
  return flags;
}

} // namespace

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD attributes, HANDLE) {
  std::string path;
  if (!posix_layer::Utf16ToUtf8(name, path))
    return INVALID_HANDLE_VALUE;
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && (access & GENERIC_WRITE) == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  bool existed = false;
  if (!MayOpen(path, access, disposition, existed))
    return INVALID_HANDLE_VALUE;

  auto file = new (std::nothrow) PosixFile{kFileMagic, -1, access};
  if (file == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  mode_t mode = read_only ? 0444 : 0666;
  // A file that goes at its close is its owner's alone, as in the private
  // temporary folder Windows gives each user.
  if ((attributes & FILE_FLAG_DELETE_ON_CLOSE) != 0)
    mode &= 0600;
  do {
    file->descriptor = ::open(path.c_str(), OpenFlags(access, disposition), mode);
  } while (file->descriptor < 0 && errno == EINTR);
  if (file->descriptor < 0) {
    posix_layer::SetLastErrorFromErrno();
    delete file;
    return INVALID_HANDLE_VALUE;
  }
  // A replaced file takes the attribute asked for, as a new one does.
  if (existed && read_only && disposition == CREATE_ALWAYS)
    ::fchmod(file->descriptor, 0444);
  // Windows removes such a file when its last handle closes, also when the
  // process is killed; here the name goes at once and the data with the
  // descriptor.
  if ((attributes & FILE_FLAG_DELETE_ON_CLOSE) != 0)
    ::unlink(path.c_str());
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : NO_ERROR);
  return file;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED) {
  if (read != nullptr)
    *read = 0;
  PosixFile *file = FromHandle(handle);
  if (file == nullptr)
    return FALSE;
  if ((file->access & GENERIC_READ) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  auto bytes = static_cast<char *>(buffer);
  while (total < count) {
    ssize_t got = ::read(file->descriptor, bytes + total, count - total);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      posix_layer::SetLastErrorFromErrno();
      if (read != nullptr)
        *read = total;
      return FALSE;
    }
    if (got == 0)
      break;
    total += static_cast<DWORD>(got);
  }
  if (read != nullptr)
    *read = total;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED) {
  if (written != nullptr)
    *written = 0;
  PosixFile *file = FromHandle(handle);
  if (file == nullptr)
    return FALSE;
  if ((file->access & GENERIC_WRITE) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  auto bytes = static_cast<const char *>(buffer);
  while (total < count) {
    ssize_t put = ::write(file->descriptor, bytes + total, count - total);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      if (put == 0)
        errno = ENOSPC;
      posix_layer::SetLastErrorFromErrno();
      if (written != nullptr)
        *written = total;
      return FALSE;
    }
    total += static_cast<DWORD>(put);
  }
  if (written != nullptr)
    *written = total;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distance_high, DWORD method) {
  PosixFile *file = FromHandle(handle);
  if (file == nullptr)
    return INVALID_SET_FILE_POINTER;
  int64_t offset = distance_high != nullptr
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(
                                                   *distance_high))
                                               << 32) |
                                              static_cast<uint32_t>(distance))
                       : static_cast<int64_t>(distance);
  int64_t base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = ::lseek(file->descriptor, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat info;
    base = ::fstat(file->descriptor, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    posix_layer::SetLastErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  int64_t target = base + offset;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the position must fit in 32 bits.
  if (distance_high == nullptr && target >= static_cast<int64_t>(INVALID_SET_FILE_POINTER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(file->descriptor, static_cast<off_t>(target), SEEK_SET) < 0) {
    posix_layer::SetLastErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_high != nullptr) {
    *distance_high = static_cast<LONG>(target >> 32);
    SetLastError(NO_ERROR);
  }
  return static_cast<DWORD>(target & 0xFFFFFFFF);
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  PosixFile *file = FromHandle(handle);
  if (file == nullptr)
    return FALSE;
  // Linux releases the descriptor even when close reports an error; the
  // handle then stays valid so that a caller may close it again.
  if (file->descriptor >= 0 && ::close(file->descriptor) != 0 && errno != EINTR) {
    posix_layer::SetLastErrorFromErrno();
    file->descriptor = -1;
    return FALSE;
  }
  file->magic = 0;
  delete file;
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR name) {
  std::string path;
  if (!posix_layer::Utf16ToUtf8(name, path))
    return FALSE;
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    posix_layer::SetLastErrorFromErrno();
    return FALSE;
  }
  if (S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && !HasWriteBits(info))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    posix_layer::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetTempPathW(DWORD length, LPWSTR buffer) {
  return posix_layer::OrOutOfMemory<DWORD>(0, [&]() -> DWORD {
    const char *variable = std::getenv("TMPDIR");
    std::string folder = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    if (folder.back() != '/')
      folder += '/';
    std::u16string wide = posix_layer::Utf8ToUtf16(folder.data(), folder.size());
    // Too small a buffer: the length needed, with its terminating NUL.
    if (buffer == nullptr || length <= wide.size())
      return static_cast<DWORD>(wide.size() + 1);
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = 0;
    return static_cast<DWORD>(wide.size());
  });
}
