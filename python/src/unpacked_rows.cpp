#include "unpacked_rows.h"

#include <array>
#include <cstring>

namespace ruzivoz_python {

namespace {

// For each byte value, its eight pixels as eight bytes in memory order.
std::array<std::array<uint8_t, 8>, 256> MakeSpreadTable() {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (int value = 0; value < 256; ++value)
    for (int bit = 0; bit < 8; ++bit)
      table[value][bit] = (value >> (7 - bit)) & 1;
  return table;
}

const std::array<std::array<uint8_t, 8>, 256> kSpread = MakeSpreadTable();

} // namespace

void UnpackRow(const uint8_t *packed, uint32_t width, uint8_t *out) {
  const uint32_t whole = width / 8;
  for (uint32_t i = 0; i < whole; ++i)
    std::memcpy(out + 8 * i, kSpread[packed[i]].data(), 8);
  if (uint32_t rest = width % 8)
    std::memcpy(out + 8 * whole, kSpread[packed[whole]].data(), rest);
}

} // namespace ruzivoz_python
