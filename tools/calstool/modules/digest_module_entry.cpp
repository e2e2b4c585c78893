// The digest module's side of its table (modules/digest_module_table.h),
// over libcrypto's message digests.
#include "modules/digest_module_table.h"
#include "modules/module_export.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace calstool {

namespace {

// Each digest fetched from libcrypto once, for the life of the module: a
// context started from EVP_sha256() has libcrypto fetch it again, under a
// lock that the workers of a many-file run queue on (check --json on 15
// workers took a quarter longer so).
const EVP_MD *Method(int32_t kind) {
  if (kind == kDigestSha512) {
    static EVP_MD *const sha512 = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    return sha512;
  }
  static EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return sha256;
}

void *Start(int32_t kind) {
  EVP_MD_CTX *context = EVP_MD_CTX_new();
  const EVP_MD *method = Method(kind);
  if (context != nullptr && method != nullptr && EVP_DigestInit_ex(context, method, nullptr) == 1)
    return context;
  EVP_MD_CTX_free(context);
  return nullptr;
}

// libcrypto's digest updates fail only for a context that was never set
// up, which Start rules out.
void Add(void *digest, const void *bytes, std::size_t size) {
  if (size > 0)
    EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(digest), bytes, size);
}

uint32_t Finish(void *digest, unsigned char *out) {
  static_assert(EVP_MAX_MD_SIZE >= kLargestDigest, "room for SHA-512");
  unsigned char whole[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(digest), whole, &size);
  if (size > kLargestDigest)
    size = kLargestDigest;
  for (unsigned int i = 0; i < size; ++i)
    out[i] = whole[i];
  return size;
}

void End(void *digest) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(digest)); }

// "3.0.19": the version alone, as OpenSSL's pkg-config file gives it.
const char *LibcryptoVersion() { return OpenSSL_version(OPENSSL_VERSION_STRING); }

constexpr DigestModuleTable kTable = {
    kDigestModuleLevel, CALSTOOL_VERSION, Start, Add, Finish, End, LibcryptoVersion,
};

} // namespace

} // namespace calstool

CALSTOOL_MODULE_EXPORT const calstool::DigestModuleTable *CalstoolDigestModule() {
  return &calstool::kTable;
}
