// The digest module's interface: the checksums of fixity, which alone need
// OpenSSL's libcrypto, behind one C entry point that returns a table of
// plain C functions. None of them throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace calstool {

// Raised whenever the table changes shape.
constexpr uint32_t kDigestModuleLevel = 1;

// The largest digest finish writes (SHA-512's).
constexpr std::size_t kLargestDigest = 64;

// The kinds start takes.
constexpr int32_t kDigestSha256 = 0;
constexpr int32_t kDigestSha512 = 1;

struct DigestModuleTable {
  uint32_t level;      // kDigestModuleLevel of the module's build
  const char *version; // CALSTOOL_VERSION of the module's build
  // A digest under way, or null when libcrypto cannot start one.
  void *(*start)(int32_t kind);
  void (*add)(void *digest, const void *bytes, std::size_t size);
  // Writes the digest of every byte added into out (kLargestDigest bytes of
  // room) and returns its length; nothing is added after it.
  uint32_t (*finish)(void *digest, unsigned char *out);
  void (*end)(void *digest);
  const char *(*library_version)(); // libcrypto's, such as "3.0.19"
};

} // namespace calstool

#define CALSTOOL_DIGEST_MODULE_ENTRY "CalstoolDigestModule"
extern "C" {
typedef const calstool::DigestModuleTable *(*CalstoolDigestModuleFn)();
}
