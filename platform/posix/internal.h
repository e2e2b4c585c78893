// Helpers shared by the files of the POSIX layer; not part of its interface.
#pragma once

#include "win32_posix.h"

#include <new>
#include <string>

namespace posix_layer {

// Runs the body of a Win32 function that allocates. The system's functions
// fail with ERROR_NOT_ENOUGH_MEMORY when memory runs out; ours give their
// failure result the same way instead of letting std::bad_alloc out.
template <typename Result, typename Body> Result OrOutOfMemory(Result failure, Body &&body) {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}

// The Win32 error that corresponds to a POSIX errno value.
DWORD Win32ErrorFromErrno(int error);
// Sets the calling thread's last error from errno's current value.
void SetLastErrorFromErrno();
// Converts a NUL-terminated UTF-16 text to UTF-8. Returns false (with the
// last error set) when the text is null or memory runs out.
bool Utf16ToUtf8(LPCWSTR text, std::string &out);
// UTF-8 bytes to UTF-16 units; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(const char *text, std::size_t length);
// UTF-16 units to UTF-8 bytes; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t *text, std::size_t length);
// The directory of the module this layer is linked into, with its slash;
// empty when the loader does not say.
std::string OwnModuleDirectory();

} // namespace posix_layer
