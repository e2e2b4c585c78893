/*
 * Gathers small writes in a 64 KiB buffer and passes them to the driver's stream when the next
 * piece would not fit. position_ runs ahead of the stream by what is buffered, so Read and Seek
 * flush before they touch the stream. Close has to end a successful output, since the destructor
 * closes the handle without flushing.
 */
#include "io/byte_output.h"

#include "ruzivoz/errors.h"
#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "driver/wide_text.h"

#include <algorithm>
#include <cstring>

namespace calstool {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr uint64_t kLargestOffset = INT32_MAX; // stream positions are 32-bit

// Read and write access, not read-only, replacing an existing file.
constexpr int32_t kCreateAfresh = 0;

} // namespace

ByteOutput::ByteOutput(const Driver &driver, const std::string &name, std::string subject)
    : subject_(std::move(subject)), io_(driver.streams()) {
  buffer_.reserve(kBufferSize);
  WString wide = WideFromUtf8(name, subject_);
  int32_t handle = io_.create(wide.c_str(), 0, OPEN_PARAM_DEFAULT, nullptr, kCreateAfresh);
  if (handle <= 0) {
    int32_t code = handle < 0 ? handle : ERR_CREATE;
    throw ToolError(subject_, Explained("cannot create it", code), code);
  }
  handle_ = handle;
}

ByteOutput::~ByteOutput() {
  if (handle_ > 0)
    io_.close(handle_);
}

void ByteOutput::Fail(const std::string &problem, int32_t code) {
  throw ToolError(subject_, Explained(problem, code), code);
}

void ByteOutput::FailTooLarge(uint64_t total) const {
  throw ToolError(subject_, "the output would be " + std::to_string(total) +
                                " bytes, more than the 2 GiB (2147483647 bytes) that calstool "
                                "can write to one file");
}

void ByteOutput::ExpectSize(uint64_t total) const {
  if (total > kLargestOffset)
    FailTooLarge(total);
}

void ByteOutput::Flush() {
  if (buffer_.empty())
    return;
  StopIfInterrupted(subject_);
  int32_t result = io_.write(handle_, buffer_.data(), static_cast<int32_t>(buffer_.size()));
  // Emptied before the result is checked, so a later flush does not send a failed piece again.
  buffer_.clear();
  if (result < 0)
    Fail("writing failed", result);
}

void ByteOutput::Write(const void *bytes, std::size_t size) {
  // The min keeps the unsigned subtraction from wrapping. At position_ 2147483000 there is room
  // for 647 bytes, and a piece of 648 is refused.
  if (size > kLargestOffset - std::min(position_, kLargestOffset))
    FailTooLarge(position_ + size);
  auto from = static_cast<const uint8_t *>(bytes);
  // With 60000 bytes waiting, a piece of 6000 would pass 65536, so the 60000 go out first. This
  // also keeps the order for a large piece, which bypasses the buffer below.
  if (buffer_.size() + size > kBufferSize)
    Flush();
  if (size >= kBufferSize) {
    int32_t result = io_.write(handle_, from, static_cast<int32_t>(size));
    if (result < 0)
      Fail("writing failed", result);
  } else {
    buffer_.insert(buffer_.end(), from, from + size);
  }
  position_ += size;
  // Writing over earlier bytes after a Seek back must not shrink the size.
  size_ = std::max(size_, position_);
}

// A writer that links its parts (libtiff, chaining the directories of a
// file of several pages) reads a few bytes back from where it wrote them.
std::size_t ByteOutput::Read(void *bytes, std::size_t size) {
  Flush();
  auto wanted = static_cast<int32_t>(std::min<std::size_t>(size, kLargestOffset));
  int32_t got = io_.read(handle_, bytes, wanted);
  if (got < 0)
    Fail("reading it back failed", got);
  // Reading moves the stream too, so the next write lands after the bytes read.
  position_ += static_cast<uint64_t>(got);
  return static_cast<std::size_t>(got);
}

uint64_t ByteOutput::Seek(int64_t offset, int origin) {
  // From the end, with size_ at 1000, an offset of -8 gives 992.
  int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(position_)
                                               : static_cast<int64_t>(size_);
  int64_t target = base + offset;
  if (target < 0 || static_cast<uint64_t>(target) > kLargestOffset)
    Fail("cannot move to a position in it", ERR_SEEK);
  Flush();
  int32_t landed = io_.seek(handle_, static_cast<int32_t>(target), 0);
  if (landed != target)
    Fail("cannot move to a position in it", landed < 0 ? landed : ERR_SEEK);
  position_ = static_cast<uint64_t>(target);
  return position_;
}

void ByteOutput::Close() {
  Flush();
  int32_t handle = handle_;
  // Cleared before the close, so that the destructor does not close the handle again if Fail
  // throws. If the Flush above throws, the handle is still set and the destructor closes it.
  handle_ = 0;
  int32_t result = io_.close(handle);
  if (result < 0)
    Fail("writing failed", result);
}

} // namespace calstool
