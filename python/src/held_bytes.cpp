/*
 * Puts a caller's buffer into the memory stream driver under a generated name, and takes written
 * output back out as a string, removing the name afterwards in both cases.
 */
#include "held_bytes.h"

#include "driver/tool_error.h"
#include "zidedor/zidedor.h"

#include <atomic>
#include <climits>

namespace ruzivoz_python {

using calstool::ToolError;

std::string FreshMemoryName(const char *extension) {
  // Atomic, so threads running at once still get distinct names.
  static std::atomic<uint64_t> counter{0};
  return "mem:python-" + std::to_string(++counter) + extension;
}

HeldBytes::HeldBytes(const uint8_t *bytes, std::size_t size) : name_(FreshMemoryName(".cal")) {
  // Checked before the cast, because the driver takes the size as an int32_t.
  if (size > static_cast<std::size_t>(INT32_MAX))
    throw ToolError("bytes", "more than 2 GiB cannot be read from memory");
  int32_t result = ZidedorPut(name_.c_str(), bytes, static_cast<int32_t>(size));
  if (result < 0)
    throw ToolError("bytes", "cannot hold them in memory", result);
}

HeldBytes::~HeldBytes() { ZidedorRemove(name_.c_str()); }

std::string TakeWrittenBytes(const std::string &name) {
  int32_t size = 0;
  int32_t result = ZidedorSize(name.c_str(), &size);
  std::string bytes(result < 0 ? 0 : static_cast<std::size_t>(size), '\0');
  if (result >= 0)
    result = ZidedorGet(name.c_str(), bytes.data(), size);
  // Removed before the result is tested, so a failed copy leaves nothing behind.
  ZidedorRemove(name.c_str());
  if (result < 0)
    throw ToolError("output", "the written page cannot be taken from memory", result);
  return bytes;
}

} // namespace ruzivoz_python
