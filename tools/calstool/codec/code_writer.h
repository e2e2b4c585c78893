// Code words of any length up to 32 bits written as bytes, first bit first
// (the most significant bit of each byte first), through a 64-bit
// accumulator and a buffer of fixed size that is handed to a sink when it
// fills: memory does not follow the amount of data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace calstool {

class CodeWriter {
public:
  using Sink = std::function<void(const uint8_t *, std::size_t)>;
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit CodeWriter(Sink sink) : sink_(std::move(sink)), buffer_(kBufferSize) {}

  // Writes the low count (1..32) bits of value, the highest first; the
  // bits above them must be 0.
  void Put(uint32_t value, int count) {
    bits_ = (bits_ << count) | value;
    pending_ += count;
    if (pending_ >= 32) {
      pending_ -= 32;
      PutWord(static_cast<uint32_t>(bits_ >> pending_));
    }
  }
  // Pads the last byte with 0 bits and hands every byte still held to the
  // sink. What the sink throws comes out of Put and Finish.
  void Finish();

private:
  void PutWord(uint32_t word) {
    if (buffer_.size() - used_ < sizeof word)
      Drain();
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap32(word); // the first bit on top of the first byte
#endif
    std::memcpy(buffer_.data() + used_, &word, sizeof word);
    used_ += sizeof word;
  }
  void Drain();

  Sink sink_;
  std::vector<uint8_t> buffer_;
  std::size_t used_ = 0;
  uint64_t bits_ = 0; // its low pending_ bits are still to be written
  int pending_ = 0;   // below 32 between calls
};

} // namespace calstool
