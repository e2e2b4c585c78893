// Turning pages by quarter turns, reading the source once, in memory or
// through a scratch file.
#include "packed_rows.h"
#include "raster/mirrored_source.h"
#include "raster/rotation.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using calstool::TurnedSource;
using calstool_test::Bitmap;
using calstool_test::BitmapSource;
using calstool_test::MirroredLeftToRight;
using calstool_test::PatternedPage;
using calstool_test::ReadAll;
using calstool_test::TurnedCounterClockwise;

TEST(TransposeBits, MatchesBitByBitTranspose) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 200; ++round) {
    uint64_t block = random();
    uint64_t expected = 0;
    for (int row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column)
        if ((block >> (63 - (8 * row + column))) & 1)
          expected |= uint64_t{1} << (63 - (8 * column + row));
    EXPECT_EQ(calstool::TransposeBits8x8(block), expected) << std::hex << block;
  }
}

TEST(MirrorRow, ReversesEveryWidthAndKeepsPaddingClear) {
  for (uint32_t width = 1; width <= 25; ++width) {
    Bitmap page = PatternedPage(width, 1, width);
    std::vector<uint8_t> in = calstool_test::PackRow(page, 0);
    std::vector<uint8_t> out(in.size(), 0xFF);
    calstool::MirrorRow(in.data(), out.data(), width);
    for (uint32_t x = 0; x < width; ++x)
      EXPECT_EQ((out[x / 8] >> (7 - x % 8)) & 1, page.at(width - 1 - x, 0)) << width;
    std::vector<uint8_t> padded = out;
    calstool::ClearPadding(padded.data(), width);
    EXPECT_EQ(padded, out) << "padding bits set at width " << width;
  }
}

struct TurnCase {
  uint32_t width;
  uint32_t height;
  std::size_t budget; // bytes the turn may hold: small ones go through a scratch file
};

class Turns : public testing::TestWithParam<TurnCase> {};

// The eight layouts (mirrored or not, then each turn) of pages of awkward
// sizes, held whole, in a few bands and in many; the source is read once.
TEST_P(Turns, MatchPixelByPixelTurnAndReadTheSourceOnce) {
  TurnCase c = GetParam();
  Bitmap page = PatternedPage(c.width, c.height, c.width * 31 + c.height);
  for (bool mirrored : {false, true}) {
    for (int degrees : {0, 90, 180, 270}) {
      BitmapSource source(page);
      calstool::MirroredSource mirror(source);
      calstool::RowSource &stored = mirrored ? static_cast<calstool::RowSource &>(mirror) : source;
      TurnedSource turned(stored, degrees, c.budget);
      Bitmap expected = TurnedCounterClockwise(mirrored ? MirroredLeftToRight(page) : page, degrees);
      EXPECT_EQ(ReadAll(turned), expected) << c.width << "x" << c.height << " budget " << c.budget
                                           << " mirrored " << mirrored << " turn " << degrees;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Turns,
                         testing::Values(TurnCase{1, 1, 1 << 20}, TurnCase{13, 5, 1 << 20},
                                         TurnCase{17, 9, 1}, TurnCase{64, 3, 8}, TurnCase{3, 64, 2},
                                         TurnCase{129, 77, 40}, TurnCase{129, 77, 2000},
                                         TurnCase{200, 8, 1 << 20}, TurnCase{70, 300, 3000}));

// A side of 0 pixels: turned rows of no bytes, or no rows at all.
TEST(TurnedSource, PagesWithoutPixelsTurnToPagesWithoutPixels) {
  for (auto [width, height] : {std::pair{0u, 5u}, {5u, 0u}}) {
    Bitmap page = PatternedPage(width, height);
    for (int degrees : {90, 180, 270}) {
      BitmapSource source(page);
      TurnedSource turned(source, degrees, 64);
      EXPECT_EQ(ReadAll(turned), TurnedCounterClockwise(page, degrees)) << width << "x" << height;
    }
  }
}

TEST(TurnedSource, RefusesOtherAngles) {
  Bitmap page = PatternedPage(4, 4);
  BitmapSource source(page);
  EXPECT_ANY_THROW(TurnedSource(source, 45));
}

} // namespace
