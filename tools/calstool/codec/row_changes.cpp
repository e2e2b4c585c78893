#include "codec/row_changes.h"

#include <algorithm>
#include <cstring>

namespace calstool {

namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;

uint64_t LoadFirstPixelOnTop(const uint8_t *bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The pixels of word (the first on top) that differ from the one before,
// given the pixel before the word in the low bit of before.
uint64_t ChangedPixels(uint64_t word, uint64_t before) {
  return word ^ ((word >> 1) | (before << 63));
}

// Appends the positions of changed's set bits, from the top one down, as
// pixels from first.
std::size_t AppendChanges(uint64_t changed, uint32_t first, uint32_t *out, std::size_t count) {
  while (changed != 0) {
    const int offset = __builtin_clzll(changed);
    out[count++] = first + static_cast<uint32_t>(offset);
    changed ^= kTopBit >> offset;
  }
  return count;
}

} // namespace

std::size_t FindChanges(const uint8_t *row, uint32_t width, std::vector<uint32_t> &changes) {
  const std::size_t most = std::size_t{width} + kChangeEnds;
  // Room for the changes of one more word and the ends after them.
  auto make_room = [&changes, most](std::size_t count) {
    const std::size_t need = std::min(count + 64 + kChangeEnds, most);
    if (need > changes.size())
      changes.resize(std::max(need, std::min(changes.size() * 2, most)));
  };
  const uint32_t whole_words = width / 64;
  std::size_t count = 0;
  uint64_t before = 0; // the pixel before the word, in the low bit
  for (uint32_t k = 0; k < whole_words; ++k) {
    const uint64_t word = LoadFirstPixelOnTop(row + std::size_t{k} * 8);
    const uint64_t changed = ChangedPixels(word, before);
    before = word;
    if (changed == 0)
      continue;
    make_room(count);
    count = AppendChanges(changed, k * 64, changes.data(), count);
  }
  const uint32_t rest = width % 64;
  if (rest != 0) {
    uint8_t tail[8] = {};
    std::memcpy(tail, row + std::size_t{whole_words} * 8, (rest + 7) / 8);
    const uint64_t word = LoadFirstPixelOnTop(tail);
    const uint64_t inside = ~uint64_t{0} << (64 - rest);
    make_room(count);
    count = AppendChanges(ChangedPixels(word, before) & inside, whole_words * 64, changes.data(),
                          count);
  }
  make_room(count);
  std::fill_n(changes.begin() + static_cast<std::ptrdiff_t>(count), kChangeEnds, width);
  return count;
}

} // namespace calstool
