/*
 * Takes a SHA-256 or SHA-512 over bytes that arrive in pieces, through the function table of a
 * loaded module. The constructor starts the digest, Add feeds it in file order, and Hex ends it
 * and spells the result; Context carries the module's digest pointer between them. The free
 * functions translate a kind to its name, and a name or a hex length back to a kind.
 */
#include "archive/file_digest.h"

#include "driver/tool_error.h"
#include "modules/digest_module.h"

namespace calstool {

// A digest under way in the digest module, which the first checksum loads.
struct FileDigest::Context {
  const DigestModuleTable &module;
  void *digest = nullptr;
  // Runs even when the constructor throws, since context_ is already built by then; a failed start
  // leaves digest null, and end is not called.
  ~Context() {
    if (digest != nullptr)
      module.end(digest);
  }
};

const char *DigestName(DigestKind kind) {
  return kind == DigestKind::Sha512 ? "sha512" : "sha256";
}

std::optional<DigestKind> DigestOfName(const std::string &name) {
  if (name == "sha256")
    return DigestKind::Sha256;
  if (name == "sha512")
    return DigestKind::Sha512;
  return std::nullopt;
}

std::optional<DigestKind> DigestOfHexLength(std::size_t digits) {
  if (digits == 64)
    return DigestKind::Sha256;
  if (digits == 128)
    return DigestKind::Sha512;
  return std::nullopt;
}

FileDigest::FileDigest(DigestKind kind) {
  const DigestModuleTable &module = DigestModule();
  context_.reset(new Context{module});
  context_->digest = module.start(kind == DigestKind::Sha512 ? kDigestSha512 : kDigestSha256);
  if (context_->digest == nullptr)
    throw ToolError(DigestName(kind), "libcrypto cannot start the checksum");
}

// Defaulted here, where Context is complete, because unique_ptr needs the full type to delete it.
FileDigest::~FileDigest() = default;

void FileDigest::Add(const void *bytes, std::size_t size) {
  context_->module.add(context_->digest, bytes, size);
}

std::string FileDigest::Hex() {
  unsigned char digest[kLargestDigest];
  uint32_t size = context_->module.finish(context_->digest, digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (uint32_t i = 0; i < size; ++i) {
    // The high four bits come first: the byte 0xA7 gives 'a' (10), then '7'.
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

} // namespace calstool
