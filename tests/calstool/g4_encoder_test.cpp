// The Group 4 encoder against libtiff's as the oracle: for pages of every
// kind that matters to the coding (real drawings, noise, plain pages, the
// narrowest rows, runs around the longest make-up code) the coded data is
// libtiff's, byte for byte, and libtiff decodes it to the rows coded.
#include "cals_coded_data.h"
#include "encoder_oracle.h"
#include "libtiff_g4.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using calstool::RowBytes;

// A page as packed rows whose bits past the width are 0.
struct Page {
  std::string what;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rows;
};

// A page whose pixel (x, y) is ink(x, y).
Page Drawn(std::string what, uint32_t width, uint32_t height,
           const std::function<bool(uint32_t, uint32_t)> &ink) {
  Page page{std::move(what), width, height, std::vector<uint8_t>(RowBytes(width) * height)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if (ink(x, y))
        page.rows[y * RowBytes(width) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return page;
}

// Rows of these runs, alternately white and black, white first; the next
// row starts with black, and so on, every row shifted one pixel right.
Page OfRuns(std::string what, const std::vector<uint32_t> &runs, uint32_t height) {
  uint32_t width = std::accumulate(runs.begin(), runs.end(), 0u);
  return Drawn(std::move(what), width, height, [&runs](uint32_t x, uint32_t y) {
    uint32_t shifted = x >= y % 7 ? x - y % 7 : 0, end = 0;
    std::size_t k = 0;
    while ((end += runs[k]) <= shifted)
      ++k;
    return (k + y) % 2 == 1;
  });
}

// Noise where one pixel in one_in is black.
Page Noise(std::string what, uint32_t width, uint32_t height, uint32_t one_in) {
  std::mt19937 random(width * 31 + one_in);
  return Drawn(std::move(what), width, height,
               [&random, one_in](uint32_t, uint32_t) { return random() % one_in == 0; });
}

// Edges that wander by up to 4 pixels from row to row, as the lines of a
// drawing do: vertical codes of every offset, pass codes where runs close.
Page Wandering(uint32_t width, uint32_t height) {
  std::mt19937 random(7);
  std::vector<int64_t> edges;
  for (int64_t x = 3; x < width; x += 5 + random() % 40)
    edges.push_back(x);
  Page page{"wandering edges", width, height, std::vector<uint8_t>(RowBytes(width) * height)};
  for (uint32_t y = 0; y < height; ++y) {
    for (int64_t &edge : edges)
      edge = std::clamp<int64_t>(edge + int64_t(random() % 9) - 4, 0, width);
    std::sort(edges.begin(), edges.end());
    for (uint32_t x = 0; x < width; ++x) {
      auto passed = std::upper_bound(edges.begin(), edges.end(), int64_t{x}) - edges.begin();
      if (passed % 2 == 1)
        page.rows[y * RowBytes(width) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return page;
}

Page FromCals(const std::filesystem::path &path) {
  calstool_test::CalsPage cals = calstool_test::ReadCals(path);
  calstool_test::LibtiffRows decoded =
      calstool_test::DecodeWithLibtiff(cals.coded, cals.width, cals.height);
  return {path.filename().string(), cals.width, decoded.good_rows, decoded.rows};
}

// A page of the build's drawing generator (a raw PBM file).
Page Generated(const test_support::TempDir &dir, uint32_t width, uint32_t height, int seed,
               int density) {
  std::vector<std::string> arguments = {std::to_string(width), std::to_string(height),
                                        "drawing.pbm", std::to_string(seed),
                                        std::to_string(density)};
  calstool_test::Run run = calstool_test::RunProgram(dir.path(), DRAWING_GENERATOR_PATH, arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  std::string pbm = test_support::ReadBytes(dir / "drawing.pbm");
  std::size_t header = pbm.find('\n', pbm.find('\n') + 1) + 1;
  return {"drawing " + arguments[0] + "x" + arguments[1] + " of density " + arguments[4], width,
          height, std::vector<uint8_t>(pbm.begin() + static_cast<std::ptrdiff_t>(header), pbm.end())};
}

std::vector<Page> Pages() {
  test_support::TempDir dir;
  const std::string samples = RUZ_SAMPLES_DIR;
  const uint32_t longest = 2560; // the longest make-up code's run
  return {
      FromCals(samples + "/drawing-a4-300dpi.cal"),
      FromCals(samples + "/floor-plan-gdal.cal"),
      Generated(dir, 2481, 1754, 3, 10),
      Generated(dir, 1600, 1200, 0, 0),
      Noise("noise", 1001, 60, 2),
      Noise("sparse noise", 4099, 40, 97),
      Noise("width 1", 1, 300, 2),
      Noise("width 13", 13, 200, 3),
      Drawn("all white", 1728, 20, [](uint32_t, uint32_t) { return false; }),
      Drawn("all black", 1728, 20, [](uint32_t, uint32_t) { return true; }),
      Drawn("white row 1, black row 1", 1, 2, [](uint32_t, uint32_t y) { return y == 1; }),
      Drawn("one column at the start", 777, 30, [](uint32_t x, uint32_t) { return x == 0; }),
      Drawn("a change at the last pixel", 777, 30,
            [](uint32_t x, uint32_t y) { return x == 776 || (y % 3 == 0 && x >= 700); }),
      Drawn("black but the last pixel, and the reverse", 1025, 30,
            [](uint32_t x, uint32_t y) { return (x == 1024) == (y % 2 == 1); }),
      Wandering(3001, 200),
      OfRuns("runs about the longest make-up code",
             {longest, longest + 1, 5000, longest + 63, longest + 64, longest - 1, 64, 63, 1},
             12),
      OfRuns("a row of 2 x 2560 + 2624", {2 * longest + longest + 64}, 6),
      Drawn("all black, 12000 wide", 12000, 3, [](uint32_t, uint32_t) { return true; }),
  };
}

TEST(G4Encoder, WritesWhatLibtiffWritesAndItDecodes) {
  for (const Page &page : Pages()) {
    SCOPED_TRACE(page.what);
    ASSERT_EQ(page.rows.size(), RowBytes(page.width) * page.height);
    // The bits past the width are not pixels: ours gets them set.
    std::vector<uint8_t> padded = page.rows;
    if (page.width % 8 != 0)
      for (uint32_t y = 0; y < page.height; ++y)
        padded[(y + 1) * RowBytes(page.width) - 1] |= static_cast<uint8_t>(0xFF >> (page.width % 8));
    std::vector<uint8_t> ours = calstool_test::EncodeWithOurs(padded, page.width, page.height);
    std::vector<uint8_t> theirs =
        calstool_test::EncodeWithLibtiff(page.rows, page.width, page.height);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(calstool_test::CodedDifference(ours, theirs), "");
    calstool_test::LibtiffRows decoded =
        calstool_test::DecodeWithLibtiff(ours, page.width, page.height);
    EXPECT_EQ(decoded.failure, "");
    EXPECT_TRUE(decoded.rows == page.rows);
  }
}

} // namespace
