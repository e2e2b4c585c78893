// A file's checksum for fixity, computed by OpenSSL's libcrypto (in the
// digest module, modules/digest_module.h, loaded by the first checksum)
// from the bytes as they are read for the check, so that no file is read
// twice.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace calstool {

enum class DigestKind { Sha256, Sha512 };

// "sha256", "sha512": the names BagIt gives its manifests.
const char *DigestName(DigestKind kind);

// The kind named so, or nothing.
std::optional<DigestKind> DigestOfName(const std::string &name);

// The kind whose hex digest has this many digits, or nothing.
std::optional<DigestKind> DigestOfHexLength(std::size_t digits);

class FileDigest {
public:
  // Throws ToolError when the digest module cannot be loaded or libcrypto
  // cannot start the digest.
  explicit FileDigest(DigestKind kind);
  ~FileDigest();
  FileDigest(const FileDigest &) = delete;
  FileDigest &operator=(const FileDigest &) = delete;

  void Add(const void *bytes, std::size_t size);
  // The digest of every byte added, in lower-case hex; nothing is added
  // after it.
  std::string Hex();

private:
  struct Context;
  std::unique_ptr<Context> context_;
};

} // namespace calstool
