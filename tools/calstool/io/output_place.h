// Where a local output goes, and how the new file takes the place of the
// one it replaces. The new file is written under a temporary name beside
// the file it replaces and takes its place only when it is complete, so a
// failed or interrupted run leaves what was there untouched.
//
// On POSIX systems the new file takes over what the old one had:
// - a symbolic link is written through: the file it points to is replaced
//   and the link stays (a link to a missing file is refused, as it may
//   point anywhere), unless links are to be replaced (below);
// - the mode is kept, and the owner and group where the system lets us
//   (as root, or a group we are in); a group that cannot be kept loses
//   the rights it had, which go to the new file's group only as far as
//   others have them;
// - a file with several hard links stays one file: the complete new
//   content is copied into it, with the interrupt signals held back while
//   that copy runs, so every name of it shows the new page, unless links
//   are to be replaced.
// A run that writes below a folder of its own replaces links instead: a
// link found at an output's place, symbolic or hard, may lead anywhere (to
// an input of the run, to a file outside the folder), so the new file
// takes the place of the link's name and what it led to stays as it was.
// A file that may not be written (no write bits, or not ours to write) and
// anything that is not a regular file are refused before the conversion
// starts. Windows refuses a file with the read-only attribute, and its
// move always replaces a link at the place rather than what it leads to.
#pragma once

#include <memory>
#include <string>

namespace calstool {

enum class LinksAtOutputs { WrittenThrough, Replaced };

class OutputPlace {
public:
  // Prepares to create or replace the file at path (a local path, not a
  // file:// name) and creates the temporary file beside it. Throws
  // ToolError about subject.
  OutputPlace(const std::string &path, const std::string &subject, LinksAtOutputs links);
  // Removes the temporary file unless Install() succeeded.
  ~OutputPlace();
  OutputPlace(const OutputPlace &) = delete;
  OutputPlace &operator=(const OutputPlace &) = delete;

  // The temporary file's name for the driver's stream functions.
  const std::string &temporary() const;
  // For a run that puts many outputs in place together at its end: starts
  // the complete temporary file on its way to the disk, without waiting,
  // and lets go of what the place holds open, so that such a run holds
  // nothing open for the outputs it has not put in place yet. From then on
  // an interrupt's handler no longer removes the temporary file (the end of
  // the place still does); a run that stops in its own time is not
  // affected.
  void Release();
  // Waits until the complete temporary file is on the disk. Throws
  // ToolError.
  void Sync();
  // Puts the complete temporary file in the place of the output, synced
  // first unless Sync() did that. Throws ToolError.
  void Install();

  class Impl;

private:
  std::unique_ptr<Impl> impl_;
};

} // namespace calstool
