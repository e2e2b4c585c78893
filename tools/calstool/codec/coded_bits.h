// The bits of a page's coded data, first bit first (the most significant
// bit of each byte first), read from its input through a buffer of fixed
// size: memory does not follow the amount of data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace calstool {

class CodedBits {
public:
  using Read = std::function<std::size_t(uint8_t *, std::size_t)>;
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // The most bits Peek gives.
  static constexpr int kMostPeeked = 25;

  // read copies up to the count asked for and returns 0 at the end; what
  // it throws comes out of the calls that read.
  explicit CodedBits(Read read);

  // The next count bits (1..kMostPeeked) as the low bits of the result;
  // bits past the end of the data read as 0.
  uint32_t Peek(int count) {
    if (held_ < count)
      Refill();
    return static_cast<uint32_t>(window_ >> (64 - count));
  }
  // Drops the next count bits (at most kMostPeeked, and at most what the
  // last Peek asked for); false when the data holds fewer.
  bool Skip(int count) {
    if (count > held_)
      return false;
    window_ <<= count;
    held_ -= count;
    return true;
  }
  // How many of the next count bits are data, not the end's zeros.
  int Held(int count) {
    if (held_ < count)
      Refill();
    return held_ < count ? static_cast<int>(held_) : count;
  }

private:
  void Refill();

  Read read_;
  std::vector<uint8_t> buffer_;
  std::size_t next_ = 0; // the first byte of buffer_ not yet in window_
  std::size_t end_ = 0;
  bool input_done_ = false;
  // The next held_ bits, from the top bit down; below them 0 or the bits
  // that follow.
  uint64_t window_ = 0;
  // Not an int: the decoder's stores to its rows of uint32_t could alias an
  // int, which would make the compiler reload it after each one.
  int64_t held_ = 0;
};

} // namespace calstool
