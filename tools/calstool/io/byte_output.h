// A file of any format written through the driver's stream functions, so
// that every name the driver can create (a local path, a routed name such
// as "mem:...") is an output, and local names are UTF-16 on every system.
// Writes are buffered: the encoders hand over a row at a time.
#pragma once

#include "driver/driver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

class ByteOutput {
public:
  // Creates name afresh (replacing what was there) for writing; errors are
  // told about subject. Throws ToolError.
  ByteOutput(const Driver &driver, const std::string &name, std::string subject);
  // Closes the stream if Close() was not reached; what it held is the
  // caller's to remove.
  ~ByteOutput();
  ByteOutput(const ByteOutput &) = delete;
  ByteOutput &operator=(const ByteOutput &) = delete;

  // Refuses at once an output that will hold total bytes, when that is
  // more than the driver's streams can hold (2 GiB), before the first
  // byte of it is written. Throws ToolError.
  void ExpectSize(uint64_t total) const;
  void Write(const void *bytes, std::size_t size);
  // Reads back up to size bytes already written, from the current
  // position; returns how many it read. Throws ToolError.
  std::size_t Read(void *bytes, std::size_t size);
  // Moves to offset from the start (origin 0), the current position (1) or
  // the end (2); returns the new position. Throws ToolError.
  uint64_t Seek(int64_t offset, int origin);
  // The offset just past the last byte written.
  uint64_t Size() const { return size_; }
  // Hands every byte to the stream and closes it, checking both.
  void Close();

private:
  void Flush();
  [[noreturn]] void FailTooLarge(uint64_t total) const;
  [[noreturn]] void Fail(const std::string &problem, int32_t code);

  std::string subject_;
  const IOFuncs &io_;
  int32_t handle_ = 0;
  std::vector<uint8_t> buffer_;
  uint64_t position_ = 0; // where the next byte goes
  uint64_t size_ = 0;
};

} // namespace calstool
