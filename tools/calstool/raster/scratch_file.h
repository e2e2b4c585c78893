// A file of scratch bytes for a page too large to hold in memory while it
// is turned. It lives in the system's temporary folder (TMPDIR on POSIX
// systems, TMP or TEMP on Windows) and the system removes it: on POSIX its
// name goes the moment it is made, on Windows it is deleted when its handle
// closes, so no run, however it ends (an error, a signal, a kill), leaves
// it behind.
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace calstool {

class ScratchFile {
public:
  // Errors are told about the temporary folder. Throws ToolError.
  ScratchFile();
  ~ScratchFile();
  ScratchFile(const ScratchFile &) = delete;
  ScratchFile &operator=(const ScratchFile &) = delete;

  // Writes size bytes at offset, growing the file as needed.
  void Write(uint64_t offset, const uint8_t *bytes, std::size_t size);
  // Reads size bytes at offset, all of which were written before.
  void Read(uint64_t offset, uint8_t *bytes, std::size_t size);

private:
  void MoveTo(uint64_t offset);
  [[noreturn]] void Fail(const std::string &what) const;

  std::string folder_; // the subject of the error lines
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace calstool
