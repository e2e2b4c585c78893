#include "archive/file_digest.h"

#include "driver/tool_error.h"

#include <openssl/evp.h>

namespace calstool {

struct FileDigest::Context {
  struct Free {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> evp;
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

FileDigest::FileDigest(DigestKind kind) : context_(std::make_unique<Context>()) {
  context_->evp.reset(EVP_MD_CTX_new());
  const EVP_MD *method = kind == DigestKind::Sha512 ? EVP_sha512() : EVP_sha256();
  if (!context_->evp || EVP_DigestInit_ex(context_->evp.get(), method, nullptr) != 1)
    throw ToolError(DigestName(kind), "libcrypto cannot start the checksum");
}

FileDigest::~FileDigest() = default;

// libcrypto's digest updates fail only for a context that was never set up,
// which the constructor rules out.
void FileDigest::Add(const void *bytes, std::size_t size) {
  if (size > 0)
    EVP_DigestUpdate(context_->evp.get(), bytes, size);
}

std::string FileDigest::Hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_->evp.get(), digest, &size);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

} // namespace calstool
