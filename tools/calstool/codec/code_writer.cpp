#include "codec/code_writer.h"

namespace calstool {

void CodeWriter::Finish() {
  if (pending_ > 0) {
    const auto word = static_cast<uint32_t>(bits_ << (32 - pending_));
    const std::size_t bytes = static_cast<std::size_t>(pending_ + 7) / 8;
    if (buffer_.size() - used_ < bytes)
      Drain();
    for (std::size_t k = 0; k < bytes; ++k)
      buffer_[used_++] = static_cast<uint8_t>(word >> (24 - 8 * k));
    pending_ = 0;
  }
  Drain();
}

void CodeWriter::Drain() {
  if (used_ == 0)
    return;
  const std::size_t count = used_;
  used_ = 0; // the bytes are the sink's now, whether it takes them or throws
  sink_(buffer_.data(), count);
}

} // namespace calstool
