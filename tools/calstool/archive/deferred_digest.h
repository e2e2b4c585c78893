// A file's checksum that does not hold up the file's reading while the
// digest module loads (archive/digest_loading.h): until the load has
// ended, the bytes are kept, up to kHeldBytes, and added once it has; a
// file that outruns the load by more waits for it there.
#pragma once

#include "archive/digest_loading.h"
#include "archive/file_digest.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace calstool {

class DeferredDigest {
public:
  static constexpr std::size_t kHeldBytes = std::size_t(1) << 20;

  // loading may be null: the digest then starts with the first bytes.
  DeferredDigest(DigestKind kind, const DigestLoading *loading);

  // Throws nothing but std::bad_alloc: a digest that cannot be started is
  // told by Hex().
  void Add(const void *bytes, std::size_t size);
  // The digest of every byte added, in lower-case hex; nothing is added
  // after it. Throws the ToolError of a digest that could not be started
  // (a missing module's).
  std::string Hex();

private:
  // Starts the digest once the load has ended (a load that failed is
  // this digest's failure), and adds what was held.
  void Start();

  const DigestKind kind_;
  const DigestLoading *loading_;
  std::optional<FileDigest> digest_;
  std::vector<uint8_t> held_;
  std::exception_ptr failure_;
};

} // namespace calstool
