// Where a local output goes, and how the new file takes the place of the
// one it replaces. The new file is written under a temporary name beside
// the file it replaces and takes its place only when it is complete, so a
// failed or interrupted run leaves what was there untouched.
//
// On POSIX systems the new file takes over what the old one had:
// - a symbolic link is written through: the file it points to is replaced
//   and the link stays (a link to a missing file is refused, as it may
//   point anywhere);
// - the mode is kept, and the owner and group where the system lets us
//   (as root, or a group we are in); a group that cannot be kept loses
//   the rights it had, which go to the new file's group only as far as
//   others have them;
// - a file with several hard links stays one file: the complete new
//   content is copied into it, with the interrupt signals held back while
//   that copy runs, so every name of it shows the new page.
// A file that may not be written (no write bits, or not ours to write) and
// anything that is not a regular file are refused before the conversion
// starts; Windows refuses a file with the read-only attribute.
#pragma once

#include <memory>
#include <string>

namespace calstool {

class OutputPlace {
public:
  // Prepares to create or replace the file at path (a local path, not a
  // file:// name) and creates the temporary file beside it. Throws
  // ToolError about subject.
  OutputPlace(const std::string &path, const std::string &subject);
  // Removes the temporary file unless Install() succeeded.
  ~OutputPlace();
  OutputPlace(const OutputPlace &) = delete;
  OutputPlace &operator=(const OutputPlace &) = delete;

  // The temporary file's name for the driver's stream functions.
  const std::string &temporary() const;
  // Puts the complete temporary file in the place of the output. Throws
  // ToolError.
  void Install();

  class Impl;

private:
  std::unique_ptr<Impl> impl_;
};

} // namespace calstool
