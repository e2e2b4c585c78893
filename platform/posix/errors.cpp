// Per-thread last error and the errno translation.
#include "internal.h"

#include <cerrno>

namespace {
// Initial-exec: also in a module loaded at run time (the WinINet layer, a
// stream driver) the variable sits in static TLS, which the leak checker of
// our sanitizer builds reads correctly; its dynamic TLS it misreads.
thread_local DWORD last_error __attribute__((tls_model("initial-exec"))) = 0;
}

DWORD WINAPI GetLastError() { return last_error; }

void WINAPI SetLastError(DWORD error) { last_error = error; }

namespace posix_layer {

DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
  case 0: return NO_ERROR;
  case ENOENT: return ERROR_FILE_NOT_FOUND;
  case ENOTDIR: return ERROR_PATH_NOT_FOUND;
  case EMFILE:
  case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
  case EACCES:
  case EPERM: return ERROR_ACCESS_DENIED;
  case EROFS: return ERROR_ACCESS_DENIED;
  case EBADF: return ERROR_INVALID_HANDLE;
  case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
  case EEXIST: return ERROR_FILE_EXISTS;
  case EISDIR: return ERROR_ACCESS_DENIED;
  case EINVAL: return ERROR_INVALID_PARAMETER;
  case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
  case ENOSPC:
  case EDQUOT: return ERROR_DISK_FULL;
  case EPIPE: return ERROR_BROKEN_PIPE;
  case EBUSY: return ERROR_BUSY;
  case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
  case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
  case ELOOP: return ERROR_PATH_NOT_FOUND;
  // Kept, so that what the system said can still be told.
  default: return APPLICATION_ERROR_MASK | static_cast<DWORD>(error);
  }
}

void SetLastErrorFromErrno() { SetLastError(Win32ErrorFromErrno(errno)); }

} // namespace posix_layer
