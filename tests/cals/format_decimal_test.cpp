// Fixed-width and free-form decimal numbers.
#include "zelprint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Runs FormatDecimal over two tables that share this case type, one for each of its forms. A
// positive width gives exactly that many digits and no terminator, while a width of zero or less
// gives sign, digits and a NUL. Each test fills its area with '#' first, so that a byte written
// past the expected end shows up.
struct DecimalCase {
  int32_t value;
  int32_t width;
  const char *expected;
};

void PrintTo(const DecimalCase &c, std::ostream *os) {
  *os << c.value << " at width " << c.width;
}

class FixedWidth : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(FixedWidth, WritesExactlyWidthDigitsWithoutTerminator) {
  const DecimalCase c = GetParam();
  char area[32];
  std::memset(area, '#', sizeof area);
  char *end = FormatDecimal(area, c.value, c.width);
  EXPECT_EQ(end, area + c.width);
  // The length is passed because a fixed field has no NUL to stop at.
  EXPECT_EQ(std::string(area, static_cast<std::size_t>(c.width)), c.expected);
  EXPECT_EQ(area[c.width], '#') << "wrote past its field";
}

// Short values are padded with zeros and long ones lose their leading digits: 1234567 at width 6
// leaves 234567. INT32_MIN is included because its magnitude does not fit in an int32_t.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedWidth,
    ::testing::Values(DecimalCase{2544, 6, "002544"}, DecimalCase{0, 6, "000000"},
                      DecimalCase{999999, 6, "999999"}, DecimalCase{1234567, 6, "234567"},
                      DecimalCase{270, 3, "270"}, DecimalCase{90, 3, "090"},
                      DecimalCase{204, 4, "0204"}, DecimalCase{7, 1, "7"},
                      DecimalCase{12, 1, "2"}, DecimalCase{INT32_MAX, 12, "002147483647"},
                      // No sign in a fixed field: the magnitude's digits.
                      DecimalCase{-42, 4, "0042"}, DecimalCase{INT32_MIN, 10, "2147483648"}));

class FreeForm : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(FreeForm, WritesSignAndDigitsThenNul) {
  const DecimalCase c = GetParam();
  char area[32];
  std::memset(area, '#', sizeof area);
  char *end = FormatDecimal(area, c.value, c.width);
  const std::size_t length = std::strlen(c.expected);
  EXPECT_EQ(end, area + length);
  // The returned pointer stands on the NUL, not behind it, so a caller can append from there.
  EXPECT_EQ(*end, '\0');
  EXPECT_EQ(std::string(area), c.expected);
  EXPECT_EQ(area[length + 1], '#');
}

INSTANTIATE_TEST_SUITE_P(Values, FreeForm,
                         ::testing::Values(DecimalCase{0, 0, "0"}, DecimalCase{7, 0, "7"},
                                           DecimalCase{300, 0, "300"},
                                           DecimalCase{-1, 0, "-1"},
                                           DecimalCase{INT32_MAX, 0, "2147483647"},
                                           DecimalCase{INT32_MIN, 0, "-2147483648"},
                                           DecimalCase{-90, -3, "-90"}));

} // namespace
