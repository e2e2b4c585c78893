#include "codec/coded_bits.h"

#include <algorithm>
#include <utility>

namespace calstool {

CodedBits::CodedBits(Read read) : read_(std::move(read)), buffer_(kBufferSize) {}

// Tops the window up to at least 57 bits, or to all that is left: eight
// bytes at once while the buffer holds them.
void CodedBits::Refill() {
  if (end_ - next_ >= 8) {
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
      word = (word << 8) | buffer_[next_ + static_cast<std::size_t>(i)];
    int64_t bytes = (64 - held_) / 8;
    window_ |= word >> held_;
    next_ += static_cast<std::size_t>(bytes);
    held_ += bytes * 8;
    return;
  }
  while (held_ <= 56) {
    if (next_ == end_) {
      if (input_done_)
        return;
      next_ = 0;
      end_ = std::min(read_(buffer_.data(), buffer_.size()), buffer_.size());
      if (end_ == 0) {
        input_done_ = true;
        return;
      }
    }
    window_ |= static_cast<uint64_t>(buffer_[next_++]) << (56 - held_);
    held_ += 8;
  }
}

} // namespace calstool
