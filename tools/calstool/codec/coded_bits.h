// The bits of a page's coded data, first bit first (the most significant
// bit of each byte first), read from its input through a buffer of fixed
// size: memory does not follow the amount of data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace calstool {

class CodedBits {
public:
  using Read = std::function<std::size_t(uint8_t *, std::size_t)>;
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // The fewest held bits a refill leaves while the data lasts; it never
  // leaves more than 63.
  static constexpr int64_t kRefilledBits = 56;

  // The next bits of the data, a value that a decoder keeps in registers
  // while it decodes a row and hands back to be topped up when it runs low.
  struct Window {
    // The next held bits from the top bit down; below them 0 or the bits
    // that follow.
    uint64_t bits = 0;
    int64_t held = 0;

    // The next count bits (1..25) as the low bits of the result.
    uint32_t Peek(int count) const { return static_cast<uint32_t>(bits >> (64 - count)); }
    // Drops the next count bits; false when fewer are held.
    bool Skip(int count) {
      if (count > held)
        return false;
      bits <<= count;
      held -= count;
      return true;
    }
  };

  // read copies up to the count asked for and returns 0 at the end; what
  // it throws comes out of Fill.
  explicit CodedBits(Read read);

  // True while the buffer holds eight bytes: TakeWord can top a window up.
  bool HoldsWord() const { return end_ - next_ >= 8; }
  // window topped up from the buffer's next eight bytes with one load, to
  // at least kRefilledBits bits. Only while HoldsWord.
  Window TakeWord(Window window) {
    uint64_t word = 0;
    std::memcpy(&word, buffer_.data() + next_, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word); // the first byte on top
#endif
    const auto bytes = static_cast<std::size_t>((63 - window.held) >> 3);
    window.bits |= word >> window.held;
    next_ += bytes;
    taken_ += bytes;
    window.held += static_cast<int64_t>(bytes) * 8;
    return window;
  }
  // window topped up when the buffer runs low: reads the input, and at the
  // data's end takes what is left, after which the bits read as 0.
  Window Fill(Window window);
  // window topped up to at least kRefilledBits bits, or to all that is
  // left of the data.
  Window Refill(Window window) { return HoldsWord() ? TakeWord(window) : Fill(window); }

  // The bytes of the data that have gone into windows so far: with a
  // window's held bits, where in the data the decoding stands.
  uint64_t bytes_taken() const { return taken_; }
  // Reads the rest of the data past what the windows took; returns how many
  // bytes it held, and sets all_zero to false when one of them is not 0.
  uint64_t Drain(bool &all_zero);

private:
  Read read_;
  // The bytes of the reads; the few left of one read move to its front
  // before the next, so that a refill always finds eight bytes in a row.
  std::vector<uint8_t> buffer_;
  std::size_t next_ = 0; // the first byte of buffer_ not yet in a window
  std::size_t end_ = 0;
  bool input_done_ = false;
  uint64_t taken_ = 0;
};

} // namespace calstool
