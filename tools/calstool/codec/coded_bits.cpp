#include "codec/coded_bits.h"

#include <algorithm>
#include <utility>

namespace calstool {

CodedBits::CodedBits(Read read) : read_(std::move(read)), buffer_(kBufferSize) {}

// Eight bytes at once while the buffer holds them, else a byte at a time.
CodedBits::Window CodedBits::Fill(Window window) {
  if (window.held < 57 && end_ - next_ >= 8) {
    uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i)
      word = (word << 8) | buffer_[next_ + i];
    int64_t bytes = (64 - window.held) / 8;
    window.bits |= word >> window.held;
    next_ += static_cast<std::size_t>(bytes);
    taken_ += static_cast<uint64_t>(bytes);
    window.held += bytes * 8;
    return window;
  }
  while (window.held <= 56) {
    if (next_ == end_) {
      if (input_done_)
        return window;
      next_ = 0;
      end_ = std::min(read_(buffer_.data(), buffer_.size()), buffer_.size());
      if (end_ == 0) {
        input_done_ = true;
        return window;
      }
    }
    window.bits |= static_cast<uint64_t>(buffer_[next_++]) << (56 - window.held);
    window.held += 8;
    ++taken_;
  }
  return window;
}

uint64_t CodedBits::Drain(bool &all_zero) {
  uint64_t count = 0;
  for (;;) {
    for (std::size_t i = next_; i < end_; ++i)
      all_zero = all_zero && buffer_[i] == 0;
    count += end_ - next_;
    taken_ += end_ - next_;
    next_ = end_ = 0;
    if (input_done_)
      return count;
    end_ = std::min(read_(buffer_.data(), buffer_.size()), buffer_.size());
    if (end_ == 0)
      input_done_ = true;
  }
}

} // namespace calstool
