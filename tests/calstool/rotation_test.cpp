// Turning pages by quarter turns, banded so that little is held.
#include "packed_rows.h"
#include "raster/rotation.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using calstool::TurnedSource;
using calstool_test::Bitmap;
using calstool_test::BitmapSource;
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
  std::size_t budget; // bytes a band may hold
};

class Turns : public testing::TestWithParam<TurnCase> {};

// Every turn of pages of awkward sizes, in one band and in many.
TEST_P(Turns, MatchPixelByPixelTurn) {
  TurnCase c = GetParam();
  Bitmap page = PatternedPage(c.width, c.height, c.width * 31 + c.height);
  for (int degrees : {0, 90, 180, 270}) {
    BitmapSource source(page);
    TurnedSource turned(source, degrees, c.budget);
    EXPECT_EQ(ReadAll(turned), TurnedCounterClockwise(page, degrees))
        << c.width << "x" << c.height << " budget " << c.budget << " turn " << degrees;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Turns,
                         testing::Values(TurnCase{1, 1, 1 << 20}, TurnCase{13, 5, 1 << 20},
                                         TurnCase{17, 9, 1}, TurnCase{64, 3, 8}, TurnCase{3, 64, 2},
                                         TurnCase{129, 77, 40}, TurnCase{200, 8, 1 << 20}));

TEST(TurnedSource, ReadsTheSourceOncePerBand) {
  Bitmap page = PatternedPage(40, 30);
  BitmapSource whole(page);
  TurnedSource one_band(whole, 90);
  ReadAll(one_band);
  EXPECT_EQ(whole.restarts(), 0);

  BitmapSource banded(page);
  TurnedSource ten_rows_a_band(banded, 90, 10 * calstool::RowBytes(30));
  ReadAll(ten_rows_a_band);
  EXPECT_EQ(banded.restarts(), 3); // 40 output rows in 4 bands
}

TEST(TurnedSource, RestartGivesTheSameRowsAgain) {
  Bitmap page = PatternedPage(23, 19);
  for (int degrees : {0, 90, 180, 270}) {
    BitmapSource source(page);
    TurnedSource turned(source, degrees, 4);
    Bitmap first = ReadAll(turned);
    turned.Restart();
    EXPECT_EQ(ReadAll(turned), first) << degrees;
  }
}

TEST(TurnedSource, RefusesOtherAngles) {
  Bitmap page = PatternedPage(4, 4);
  BitmapSource source(page);
  EXPECT_ANY_THROW(TurnedSource(source, 45));
}

} // namespace
