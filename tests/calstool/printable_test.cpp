/*
 * Checks that Printable writes control characters and malformed UTF-8 as uppercase \xHH, one
 * escape per byte, and passes valid UTF-8 and backslashes through.
 */
#include <gtest/gtest.h>

#include "text/printable.h"

namespace calstool {
namespace {

TEST(Printable, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  struct Case {
    // An input holding a NUL needs an explicit length, as conversion from a plain literal would
    // stop there.
    std::string in;
    std::string out;
  } cases[] = {
      {"plain name.cal", "plain name.cal"},
      {"Grundri\xC3\x9F-\xE5\x9B\xB3.cal", "Grundri\xC3\x9F-\xE5\x9B\xB3.cal"},
      {"a\nb\rc\x1B[2J", "a\\x0Ab\\x0Dc\\x1B[2J"},
      {"del\x7F", "del\\x7F"},
      {"c1\xC2\x85", "c1\\xC2\\x85"},                 // NEL, a C1 control
      {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},      // not UTF-8
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},     // "/" spelt long
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"cut \xE5\x9B", "cut \\xE5\\x9B"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"C:\\drawings\\a.cal", "C:\\drawings\\a.cal"},
  };
  // A failure is labelled with the expected text, which holds no raw control bytes.
  for (const Case &c : cases)
    EXPECT_EQ(Printable(c.in), c.out) << c.out;
}

} // namespace
} // namespace calstool
