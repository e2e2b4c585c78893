/*
 * Turns the driver's seek and read calls into a buffered source of bytes. Read copies out of one
 * 64 KiB buffer and calls Fill when that runs dry. Seek and Size may leave the stream away from
 * the buffered bytes; they clear stream_follows_buffer_, and the next Fill then seeks to position_
 * first. Throughout, position_ - next_ is the file offset of the buffer's first byte.
 */
#include "io/byte_input.h"

#include "io/open_failure.h"
#include "ruzivoz/errors.h"
#include "driver/tool_error.h"
#include "io/driver_name.h"
#include "driver/wide_text.h"

#include <algorithm>
#include <cstring>

namespace calstool {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr uint64_t kLargestOffset = INT32_MAX; // stream positions are 32-bit

} // namespace

ByteInput::ByteInput(const Driver &driver, const std::string &name)
    : name_(name), io_(driver.streams()), buffer_(kBufferSize) {
  // Must outlive the open below: on POSIX its text may name a descriptor that its destructor
  // closes.
  DriverName reachable(name);
  WString wide = WideFromUtf8(reachable.text(), name);
  handle_ = io_.open(wide.c_str(), 0, OPEN_PARAM_DEFAULT, nullptr, STREAM_ACCESS_READ);
  if (handle_ <= 0) {
    int32_t code = handle_ < 0 ? handle_ : ERR_OPEN;
    handle_ = 0;
    throw ToolError(name, OpenFailureWords(name, code), code);
  }
}

ByteInput::~ByteInput() {
  if (handle_ > 0)
    io_.close(handle_);
}

void ByteInput::Fill() {
  if (!stream_follows_buffer_) {
    int32_t landed = io_.seek(handle_, static_cast<int32_t>(position_), 0);
    if (landed < 0 || static_cast<uint64_t>(landed) != position_)
      throw ToolError(name_, "cannot move to a position in it", landed < 0 ? landed : ERR_SEEK);
    stream_follows_buffer_ = true;
  }
  int32_t got = io_.read(handle_, buffer_.data(), static_cast<int32_t>(buffer_.size()));
  if (got < 0)
    throw ToolError(name_, Explained("reading failed", got), got);
  // At the end of the data got is 0, and the empty buffer is what tells Read to stop.
  buffered_ = static_cast<std::size_t>(got);
  next_ = 0;
}

std::size_t ByteInput::Read(void *destination, std::size_t size) {
  auto out = static_cast<uint8_t *>(destination);
  std::size_t copied = 0;
  while (copied < size) {
    if (next_ == buffered_) {
      Fill();
      if (buffered_ == 0)
        break;
    }
    std::size_t piece = std::min(size - copied, buffered_ - next_);
    std::memcpy(out + copied, buffer_.data() + next_, piece);
    next_ += piece;
    copied += piece;
    position_ += piece;
  }
  return copied;
}

void ByteInput::Seek(uint64_t offset) {
  if (offset > kLargestOffset)
    throw ToolError(name_, "an offset past 2 GiB is out of reach");
  // Within what the buffer holds: no call to the stream.
  uint64_t buffer_start = position_ - next_;
  // With bytes 65536 to 131072 buffered and position_ at 70000, next_ is 4464, so buffer_start is
  // 65536. An offset equal to the buffer's end also qualifies: the stream already stands there, so
  // the next Fill reads on.
  if (stream_follows_buffer_ && offset >= buffer_start && offset <= buffer_start + buffered_) {
    next_ = static_cast<std::size_t>(offset - buffer_start);
    position_ = offset;
    return;
  }
  position_ = offset;
  buffered_ = 0;
  next_ = 0;
  stream_follows_buffer_ = false;
}

uint64_t ByteInput::Size() {
  // position_ is left alone, so asking for the size does not change what Read returns next.
  int32_t size = io_.seek(handle_, 0, 2);
  if (size < 0)
    throw ToolError(name_, "cannot learn its size", size);
  // The stream now stands at its end; the next fill moves it back.
  buffered_ = 0;
  next_ = 0;
  stream_follows_buffer_ = false;
  return static_cast<uint64_t>(size);
}

} // namespace calstool
