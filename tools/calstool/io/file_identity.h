// Whether two names reach the same file: the identity the system gives a
// file whatever name or link leads to it (its device and inode on POSIX
// systems, its volume and file index on Windows), so that an output can be
// told apart from every input before it is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace calstool {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;

  bool operator==(const FileIdentity &other) const {
    return device == other.device && file == other.file;
  }
  bool operator<(const FileIdentity &other) const {
    return device != other.device ? device < other.device : file < other.file;
  }
};

// How a symbolic link at the name itself counts: as the file it leads to,
// or as the link (which is what an output replacing links would replace).
enum class LinkAtName { Followed, Itself };

// The identity of the file at a local path; nothing when there is none
// there or it cannot be told.
std::optional<FileIdentity> IdentityOfFile(const std::string &path, LinkAtName link);

// IdentityOfFile of the path a local name stands for; nothing for a name
// the driver reaches otherwise, or a file:// name of no local path.
std::optional<FileIdentity> IdentityOfName(const std::string &name, LinkAtName link);

} // namespace calstool
