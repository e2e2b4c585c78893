// Bytes that Python hands over, held under a mem: name of the memory
// stream driver for as long as a page read from them lives, so that the
// driver reads them as it reads any file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruzivoz_python {

class HeldBytes {
public:
  // Copies size bytes under a name of their own. Throws ToolError when the
  // memory stream driver refuses them (more than it holds, out of memory).
  HeldBytes(const uint8_t *bytes, std::size_t size);
  ~HeldBytes();

  const std::string &name() const { return name_; }

  HeldBytes(const HeldBytes &) = delete;
  HeldBytes &operator=(const HeldBytes &) = delete;

private:
  std::string name_;
};

// The bytes written under name (a mem: name), taken out of the memory
// stream driver. Throws ToolError when there are none.
std::string TakeWrittenBytes(const std::string &name);

// A mem: name not used before in this process, ending in extension
// (".cal"), for an output to be taken back with TakeWrittenBytes.
std::string FreshMemoryName(const char *extension);

} // namespace ruzivoz_python
