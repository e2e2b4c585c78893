// Texts assembled in fixed buffers: formats, cuts at the buffer's end, and
// the choice between a localised format and its English text.
#include "bounded_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

// Checks SameConversions pair by pair and then BoundedText over heap buffers of chosen sizes. Each
// text test hands a buffer and that same size to a BoundedText, appends to it and compares
// c_str(), in some tests length() too. The expected texts leave room for the closing zero, so a
// buffer of n bytes shows at most n - 1 characters.
struct ConversionCase {
  const char *format;
  const char *other;
  bool same;
};

class SameConversionsTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(SameConversionsTest, ComparesConversionsInOrder) {
  const ConversionCase &c = GetParam();
  EXPECT_EQ(SameConversions(c.format, c.other), c.same) << c.format << " / " << c.other;
}

// A doubled percent sign takes no argument, so "%d%% of %s" matches "%d of %s". Equal texts are
// not enough: "%x" against itself is false, as are a width as in "%5d" and a lone percent sign at
// the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameConversionsTest,
    ::testing::Values(ConversionCase{"ist Version %d.%d", "is version %d.%d", true},
                      ConversionCase{"no conversions", "none either", true},
                      ConversionCase{"%d%% of %s", "%d of %s", true},
                      ConversionCase{"%d", "%d.%d", false}, ConversionCase{"%s", "%d", false},
                      ConversionCase{"%d.%d", "%d.%s", false},
                      ConversionCase{"%s%s", "%s", false},
                      ConversionCase{"%x", "%x", false}, ConversionCase{"%5d", "%d", false},
                      ConversionCase{"ends in %", "ends in", false}));

// A heap block of exactly size bytes, so that the sanitizer sees a write
// past it.
std::unique_ptr<char[]> Exact(std::size_t size) { return std::make_unique<char[]>(size); }

TEST(BoundedTextTest, FormatsNumbersTextsAndPercentSigns) {
  auto storage = Exact(64);
  BoundedText text(storage.get(), 64);
  text.AppendFormatted("%d/%d %s 100%%", {INT_MIN, 42, "done"});
  EXPECT_STREQ(text.c_str(), "-2147483648/42 done 100%");
  EXPECT_EQ(text.length(), 24u);
}

TEST(BoundedTextTest, MissingArgumentsGiveNothingAndStrangeConversionsStay) {
  auto storage = Exact(64);
  BoundedText text(storage.get(), 64);
  // The 7 serves %d, %s finds no argument left and adds nothing, and %x and the last percent sign
  // are copied as they stand.
  text.AppendFormatted("a%db%sc%xd%", {7});
  EXPECT_STREQ(text.c_str(), "a7bc%xd%");
}

TEST(BoundedTextTest, AppendsAreCutAtTheBufferEnd) {
  auto storage = Exact(8);
  BoundedText text(storage.get(), 8);
  text.Append("abc");
  // Four of the seven places are free after "abc", so "defgh-123456" is cut inside its first
  // argument and neither the dash nor the number gets in.
  text.AppendFormatted("%s-%d", {"defgh", 123456});
  EXPECT_STREQ(text.c_str(), "abcdefg");
  text.Append("more");
  text.AppendFormatted("%d", {1});
  EXPECT_STREQ(text.c_str(), "abcdefg");
  EXPECT_EQ(text.length(), 7u);
}

TEST(BoundedTextTest, ANumberIsCutToo) {
  auto storage = Exact(5);
  BoundedText text(storage.get(), 5);
  text.AppendFormatted("%d", {-2147483647});
  EXPECT_STREQ(text.c_str(), "-214");
}

TEST(BoundedTextTest, AOneByteBufferStaysEmpty) {
  auto storage = Exact(1);
  // The buffer starts without a zero, so the empty text must come from a zero written by
  // BoundedText.
  storage[0] = 'x';
  BoundedText text(storage.get(), 1);
  text.Append("anything");
  text.AppendFormatted("%s%d", {"more", 5});
  EXPECT_STREQ(text.c_str(), "");
}

} // namespace
