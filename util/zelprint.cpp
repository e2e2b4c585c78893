/*
 * Turns a signed integer into decimal text by peeling digits off its unsigned magnitude, lowest
 * first.
 */
#include "zelprint.h"

namespace {

// The magnitude of value; defined for the most negative value as well.
uint32_t Magnitude(int32_t value) {
  // Unsigned subtraction wraps, so -2147483648 gives 2147483648 without signed overflow.
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

} // namespace

char *FormatDecimal(char *destination, int32_t value, int32_t width) {
  uint32_t rest = Magnitude(value);
  if (width > 0) {
    for (char *digit = destination + width; digit != destination;) {
      *--digit = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    return destination + width;
  }

  // The largest magnitude, 2147483648, has ten digits.
  char digits[10];
  int count = 0;
  // Testing after the first digit lets zero print as 0.
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  char *out = destination;
  if (value < 0)
    *out++ = '-';
  while (count > 0)
    *out++ = digits[--count];
  *out = '\0';
  return out;
}
