// A file of any format read through the driver's stream functions, so that
// every name the driver can open (a local path, a file:// name, a URL, a
// routed name) is an input. Reads are buffered: the decoders ask for small
// pieces.
#pragma once

#include "driver/driver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

class ByteInput {
public:
  // Opens name for reading. Throws ToolError about name.
  ByteInput(const Driver &driver, const std::string &name);
  ~ByteInput();
  ByteInput(const ByteInput &) = delete;
  ByteInput &operator=(const ByteInput &) = delete;

  const std::string &name() const { return name_; }

  // Copies up to size bytes; fewer only at the end of the data, 0 there.
  std::size_t Read(void *destination, std::size_t size);
  // Moves to an offset from the start.
  void Seek(uint64_t offset);
  uint64_t Tell() const { return position_; }
  // The size of the whole input.
  uint64_t Size();

private:
  void Fill();

  std::string name_;
  const IOFuncs &io_;
  int32_t handle_ = 0;
  std::vector<uint8_t> buffer_;
  std::size_t buffered_ = 0; // bytes in buffer_
  std::size_t next_ = 0;     // first byte of buffer_ not yet handed out
  uint64_t position_ = 0;    // offset of the next byte handed out
  // The stream stands just past the buffered bytes (else Fill seeks first).
  bool stream_follows_buffer_ = true;
};

} // namespace calstool
