/*
 * Takes a file's identity from the device and inode that stat or lstat reports; when the call
 * fails there is none.
 */
#include "io/file_identity.h"

#include <sys/stat.h>

namespace calstool {

std::optional<FileIdentity> IdentityOfFile(const std::string &path, LinkAtName link) {
  struct stat info {};
  int result =
      link == LinkAtName::Followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (result != 0)
    return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

} // namespace calstool
