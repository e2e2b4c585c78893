#include "codec/coded_bits.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace calstool {

CodedBits::CodedBits(Read read) : read_(std::move(read)), buffer_(kBufferSize) {}

// Called when the buffer holds fewer than eight bytes: moves them to its
// front and reads behind them until it holds eight again or the input
// ends; then takes the bytes the window has room for.
CodedBits::Window CodedBits::Fill(Window window) {
  if (window.held >= kRefilledBits)
    return window;
  if (!input_done_) {
    const std::size_t left = end_ - next_;
    std::memmove(buffer_.data(), buffer_.data() + next_, left);
    next_ = 0;
    end_ = left;
    while (end_ < 8) {
      const std::size_t room = buffer_.size() - end_;
      const std::size_t got = std::min(read_(buffer_.data() + end_, room), room);
      if (got == 0) {
        input_done_ = true;
        break;
      }
      end_ += got;
    }
    if (end_ >= 8)
      return TakeWord(window);
  }
  while (window.held < kRefilledBits && next_ < end_) {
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
