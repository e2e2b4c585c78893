// The Group 4 decoder against libtiff as the oracle: libtiff encodes pages
// of many shapes and decodes them again, and the decoder must give the same
// rows. Damaged data (cut, flipped, garbage) must fail at the row where
// libtiff fails or earlier, never later, with the same rows before it.
#include "cals_coded_data.h"
#include "codec/g4_decoder.h"
#include "decode_outcome.h"
#include "driver/tool_error.h"
#include "libtiff_g4.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using calstool::CodedInput;
using calstool::G4Decoder;
using calstool::RowBytes;
using calstool::ToolError;
using calstool_test::DecodeWithLibtiff;

// A page as packed rows (1 black, most significant bit first).
struct Page {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rows;
  uint8_t *row(uint32_t y) { return rows.data() + std::size_t(y) * RowBytes(width); }
};

// The page coded by libtiff: its one strip's bytes.
std::vector<uint8_t> EncodeWithLibtiff(const Page &page) {
  std::vector<uint8_t> strip = calstool_test::EncodeWithLibtiff(page.rows, page.width, page.height);
  EXPECT_FALSE(strip.empty());
  return strip;
}

// What our decoder made of some coded data: the rows it gave before it
// stopped, and why it stopped.
struct Decoded {
  uint32_t good_rows = 0;
  std::vector<uint8_t> rows;
  std::string failure;
};

// Ours, with the data handed over in pieces of the sizes given in turn.
Decoded DecodeWithOurs(const std::vector<uint8_t> &coded, uint32_t width, uint32_t height,
                       std::vector<std::size_t> pieces = {4096}) {
  std::size_t next = 0, turn = 0;
  CodedInput input{[&](uint8_t *out, std::size_t size) {
    std::size_t count = std::min({size, pieces[turn++ % pieces.size()], coded.size() - next});
    std::copy_n(coded.begin() + static_cast<std::ptrdiff_t>(next), count, out);
    next += count;
    return count;
  }};
  Decoded decoded;
  std::vector<uint8_t> row(RowBytes(width));
  try {
    G4Decoder decoder(input, width, height, "test");
    for (uint32_t y = 0; y < height; ++y) {
      row.assign(row.size(), 0xA5); // every byte must be written
      decoder.ReadRow(row.data());
      decoded.rows.insert(decoded.rows.end(), row.begin(), row.end());
      ++decoded.good_rows;
    }
  } catch (const ToolError &failure) {
    decoded.failure = failure.problem();
  }
  return decoded;
}

// Ours stops no later than libtiff, with the same rows up to there; a
// failure names its row in the tool's words.
void ExpectNoLaterThanLibtiff(const std::vector<uint8_t> &coded, uint32_t width, uint32_t height,
                              const std::string &what) {
  calstool_test::LibtiffRows theirs = DecodeWithLibtiff(coded, width, height);
  Decoded ours = DecodeWithOurs(coded, width, height);
  ASSERT_LE(ours.good_rows, theirs.good_rows)
      << what << ": libtiff stopped with \"" << theirs.failure << "\"";
  ASSERT_TRUE(std::equal(ours.rows.begin(), ours.rows.end(), theirs.rows.begin())) << what;
  if (ours.good_rows < height) {
    std::string row_words = "the coded data is damaged or cut short at row " +
                            std::to_string(ours.good_rows + 1) + " of " + std::to_string(height);
    bool no_data = ours.good_rows == 0 && ours.failure == "the page holds no coded data";
    EXPECT_TRUE(no_data || ours.failure.rfind(row_words + " (", 0) == 0)
        << what << ": " << ours.failure;
  }
}

// Pages of runs: each row either shifts the row above's edges a little
// (vertical and pass modes) or is new runs (horizontal mode), drawn from
// short, long (past 2560 pixels) and whole-row runs; some rows are all
// black, all white, noise or a checkerboard.
Page RunsPage(uint32_t width, uint32_t height, uint32_t seed) {
  Page page{width, height, std::vector<uint8_t>(RowBytes(width) * height)};
  std::mt19937 random(seed);
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  std::vector<uint8_t> pixels(width), above(width, 0);
  for (uint32_t y = 0; y < height; ++y) {
    switch (below(8)) {
    case 0:
      std::fill(pixels.begin(), pixels.end(), below(2));
      break;
    case 1:
      for (uint32_t x = 0; x < width; ++x)
        pixels[x] = static_cast<uint8_t>(below(2));
      break;
    case 2:
      for (uint32_t x = 0; x < width; ++x)
        pixels[x] = static_cast<uint8_t>(((x / (1 + y % 3)) + y) % 2);
      break;
    case 3:
    case 4: { // the row above, each edge moved by up to 4 pixels
      pixels = above;
      for (uint32_t x = 1; x < width; ++x)
        if (above[x] != above[x - 1] && below(3) != 0) {
          int64_t moved = int64_t(x) + int64_t(below(9)) - 4;
          for (int64_t k = std::min<int64_t>(x, moved); k < std::max<int64_t>(x, moved); ++k)
            if (k >= 0 && k < int64_t(width))
              pixels[static_cast<std::size_t>(k)] = moved < x ? above[x] : above[x - 1];
        }
      break;
    }
    default: {
      uint8_t colour = static_cast<uint8_t>(below(2));
      for (uint32_t x = 0; x < width;) {
        uint32_t kind = below(10);
        uint32_t run = kind < 6 ? 1 + below(12) : kind < 9 ? 1 + below(200) : 1 + below(9000);
        std::fill_n(pixels.begin() + x, std::min(run, width - x), colour);
        x += std::min(run, width - x);
        colour ^= 1;
      }
    }
    }
    for (uint32_t x = 0; x < width; ++x)
      if (pixels[x])
        page.row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    above = pixels;
  }
  return page;
}

// Every width that matters to the row's ends, to the codes for long runs
// and to padding; rows of one pixel and very wide rows among them.
TEST(G4Decoder, DecodesWhatLibtiffEncodesAsLibtiffDoes) {
  const uint32_t widths[] = {1,    2,    7,    8,    9,    31,   64,   65,   1727, 1728,  1729,
                             2559, 2560, 2561, 2623, 2624, 2625, 5121, 7777, 9999, 20000, 70001};
  for (uint32_t width : widths) {
    uint32_t height = width > 10000 ? 12 : 60;
    Page page = RunsPage(width, height, width);
    std::vector<uint8_t> coded = EncodeWithLibtiff(page);
    calstool_test::LibtiffRows theirs = DecodeWithLibtiff(coded, width, height);
    ASSERT_EQ(theirs.rows, page.rows) << "libtiff itself, width " << width;
    for (auto pieces : {std::vector<std::size_t>{65536}, {1}, {3, 1, 4, 1, 5, 9, 2, 6}}) {
      Decoded ours = DecodeWithOurs(coded, width, height, pieces);
      EXPECT_EQ(ours.failure, "") << "width " << width;
      EXPECT_TRUE(ours.rows == page.rows) << "width " << width << ", pieces of " << pieces[0];
    }
  }
}

// The end-of-block code after the last row is optional: data with it, and
// the same data without it, give the page.
TEST(G4Decoder, TakesDataWithAndWithoutTheEndOfBlock) {
  Page page = RunsPage(300, 40, 7);
  std::vector<uint8_t> coded = EncodeWithLibtiff(page);
  // libtiff ends its data with the end-of-block code (two end-of-line
  // codes, 000000000001 twice) and pads it to a byte.
  ASSERT_GE(coded.size(), 3u);
  EXPECT_EQ(DecodeWithOurs(coded, 300, 40).rows, page.rows);
  std::vector<uint8_t> bare = coded;
  bare.resize(coded.size() - 3);
  EXPECT_EQ(DecodeWithLibtiff(bare, 300, 40).rows, page.rows) << "the cut went into the rows";
  EXPECT_EQ(DecodeWithOurs(bare, 300, 40).rows, page.rows);
}

// What follows the last row: nothing, the end-of-block code, bytes that do
// not belong (zeros told apart), or rows the height leaves out, which
// count as rows only when they decode to the end of the data.
TEST(G4Decoder, TellsWhatFollowsTheLastRow) {
  Page page = RunsPage(300, 40, 7);
  const std::vector<uint8_t> coded = EncodeWithLibtiff(page);
  std::vector<uint8_t> bare(coded.begin(), coded.end() - 3);
  auto with = [&coded](std::vector<uint8_t> tail) {
    std::vector<uint8_t> data = coded;
    data.insert(data.end(), tail.begin(), tail.end());
    return data;
  };
  std::vector<uint8_t> cut(coded.begin(),
                           coded.begin() + static_cast<std::ptrdiff_t>(coded.size() * 9 / 10));
  struct Case {
    const char *what;
    std::vector<uint8_t> data;
    uint32_t height;
    bool end_of_block;
    uint64_t extra_rows;
    uint64_t trailing_bytes; // ~0 for "some"
    bool trailing_zero;
  };
  const uint64_t kSome = ~uint64_t{0};
  const Case cases[] = {
      {"whole", coded, 40, true, 0, 0, true},
      {"no end-of-block code", bare, 40, false, 0, 0, true},
      {"zeros after", with({0, 0, 0}), 40, true, 0, 3, true},
      {"text after", with({'x', 'y', 'z'}), 40, true, 0, 3, false},
      {"ten rows more", coded, 30, true, 10, 0, true},
      {"rows more, then cut", cut, 30, false, 0, kSome, false},
  };
  for (const Case &c : cases) {
    for (std::size_t piece : {std::size_t{4096}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      std::size_t next = 0;
      CodedInput input{[&](uint8_t *out, std::size_t size) {
        std::size_t count = std::min({size, piece, c.data.size() - next});
        std::copy_n(c.data.begin() + static_cast<std::ptrdiff_t>(next), count, out);
        next += count;
        return count;
      }};
      G4Decoder decoder(input, 300, c.height, "test");
      std::vector<uint8_t> row(RowBytes(300));
      for (uint32_t y = 0; y < c.height; ++y)
        decoder.ReadRow(row.data());
      calstool::CodedDataEnd end = decoder.ReadToEnd();
      EXPECT_EQ(end.end_of_block, c.end_of_block);
      EXPECT_EQ(end.extra_rows, c.extra_rows);
      EXPECT_EQ(end.trailing_zero, c.trailing_zero);
      EXPECT_EQ(end.coded_bytes + end.trailing_bytes, c.data.size());
      if (c.trailing_bytes == kSome)
        EXPECT_GT(end.trailing_bytes, 0u);
      else
        EXPECT_EQ(end.trailing_bytes, c.trailing_bytes);
    }
  }
}

// The data cut at every length, single bytes and bits flipped, and
// garbage: never later than libtiff, never a page from data short of rows.
TEST(G4Decoder, DamagedDataStopsNoLaterThanLibtiff) {
  for (uint32_t width : {1u, 61u, 2700u}) {
    uint32_t height = 30;
    Page page = RunsPage(width, height, width + 1);
    std::vector<uint8_t> coded = EncodeWithLibtiff(page);
    for (std::size_t length = 0; length < coded.size(); ++length) {
      std::vector<uint8_t> cut(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(length));
      ExpectNoLaterThanLibtiff(cut, width, height, "cut to " + std::to_string(length));
      Decoded ours = DecodeWithOurs(cut, width, height);
      if (ours.good_rows == height) {
        EXPECT_EQ(ours.rows, page.rows) << "a page from data cut to " << length;
      }
    }
    std::mt19937 random(width);
    for (int trial = 0; trial < 3000; ++trial) {
      std::vector<uint8_t> flipped = coded;
      for (int flips = 1 + trial % 3; flips > 0; --flips)
        flipped[random() % flipped.size()] ^=
            static_cast<uint8_t>(trial % 2 == 0 ? 1u << (random() % 8) : 1 + random() % 255);
      ExpectNoLaterThanLibtiff(flipped, width, height, "flipped, trial " + std::to_string(trial));
    }
  }
  std::mt19937 random(99);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> garbage(1 + random() % 2000);
    for (uint8_t &byte : garbage)
      byte = static_cast<uint8_t>(random());
    uint32_t width = 1 + random() % 3000;
    ExpectNoLaterThanLibtiff(garbage, width, 1 + random() % 50,
                             "garbage, trial " + std::to_string(trial));
  }
}

// Hand-made data for what libtiff never writes: an uncompressed-mode
// extension, an end-of-block code before the last row, and runs and
// changes past the row's end. Each byte string is the codes' bits.
TEST(G4Decoder, RefusesCodesThatDoNotFitTheRow) {
  struct Case {
    const char *what;
    std::vector<uint8_t> coded;
    uint32_t row; // the row that fails, from 1
    const char *reason;
  };
  const Case cases[] = {
      // 0000001 111: the extension code that enters uncompressed mode.
      {"uncompressed mode", {0x03, 0xC0}, 1, "an uncompressed-mode code"},
      // EOL EOL where the first row starts.
      {"end of block first", {0x00, 0x10, 0x01}, 1, "the data ends before the last row"},
      // VR3 (0000011) below a white row: b1 is the row's end.
      {"vertical past the end", {0x06}, 1, "a run past the row's end"},
      // H (001), white 64 (11011), white 0 (00110101) in a row of 8.
      {"run past the end", {0x3B, 0x35}, 1, "a run past the row's end"},
      // Pass (0001) below a white row: b2 is past the row's end.
      {"pass past the end", {0x10}, 1, "a run past the row's end"},
      // H, white 3 (1000), black 2 (11), then H, white 0 (00110101),
      // black 1 (010): a run of no pixels after the row's start.
      {"empty run inside the row", {0x31, 0x93, 0x54}, 1, "a run of no pixels inside the row"},
      // A black row (H, white 0, black 8 (000101)), then VL1 (010): a
      // change left of the row's start.
      {"change before the start", {0x26, 0xA2, 0xA0}, 2, "a change left of the one before it"},
      // H, white 3, black 2, and the data ends inside the row.
      {"ends inside the row", {0x31, 0x80}, 1, "the data ends before the last row"},
      // Changes at 2 and 4 (H, white 2 (0111), black 2 (11), V0), then V0,
      // H, black 1 (010), white 2: b1 is the row's end, found past the end
      // of the other colour's. VL1 (010) puts a1 left of it; then a pass
      // (0001) would need b2 past the row's end.
      {"pass past the end after VL1 at the end", {0x2F, 0xE5, 0x3A, 0x10}, 2,
       "a run past the row's end"},
  };
  for (const Case &c : cases) {
    Decoded ours = DecodeWithOurs(c.coded, 8, 2);
    EXPECT_EQ(ours.good_rows, c.row - 1) << c.what;
    EXPECT_EQ(ours.failure, "the coded data is damaged or cut short at row " +
                                std::to_string(c.row) + " of 2 (" + c.reason + ")")
        << c.what;
  }
}

// After a failure the bits are no longer where a row starts: here VR3 past
// the row's end, then V0, which alone would be a white row.
TEST(G4Decoder, ARowAfterAFailureFailsToo) {
  std::vector<uint8_t> coded{0x07};
  G4Decoder decoder(CodedInput{[&coded](uint8_t *out, std::size_t size) {
                      std::size_t count = std::min(size, coded.size());
                      std::copy_n(coded.begin(), count, out);
                      coded.clear();
                      return count;
                    }},
                    8, 2, "test");
  uint8_t row = 0;
  EXPECT_THROW(decoder.ReadRow(&row), ToolError);
  try {
    decoder.ReadRow(&row);
    FAIL() << "a row after a failure";
  } catch (const ToolError &failure) {
    EXPECT_EQ(failure.problem(), "the coded data is damaged or cut short at row 1 of 2 (after "
                                 "the failure of this row)");
  }
}

// The samples, and CALS files that ImageMagick and GDAL write at test time
// from a drawing with noise: the same rows as libtiff's, whole; cut in
// half, stopped no later than libtiff.
TEST(G4Decoder, DecodesPeersCalsFilesAsLibtiffDoes) {
  test_support::TempDir dir;
  Page drawing = RunsPage(1001, 300, 5);
  {
    std::string pbm = "P4\n1001 300\n";
    pbm.append(drawing.rows.begin(), drawing.rows.end());
    test_support::WriteBytes(dir / "in.pbm", pbm);
  }
  calstool_test::Run magick =
      calstool_test::RunShell(dir.path(), "/usr/bin/convert in.pbm CALS:magick.cal");
  ASSERT_EQ(magick.status, 0) << magick.err;
  calstool_test::Run gdal =
      calstool_test::RunShell(dir.path(), "/usr/bin/convert in.pbm -compress None in.tif && "
                                          "gdal_translate -q -of CALS in.tif gdal.cal");
  ASSERT_EQ(gdal.status, 0) << gdal.err;
  std::string samples = RUZ_SAMPLES_DIR;
  for (const std::filesystem::path &path :
       {std::filesystem::path(samples + "/drawing-a4-300dpi.cal"),
        std::filesystem::path(samples + "/floor-plan-gdal.cal"), dir / "magick.cal",
        dir / "gdal.cal"}) {
    calstool_test::CalsPage page = calstool_test::ReadCals(path);
    ASSERT_GT(page.width, 0u) << path << ": no page size in the header";
    calstool_test::LibtiffRows theirs = DecodeWithLibtiff(page.coded, page.width, page.height);
    ASSERT_EQ(theirs.good_rows, page.height) << path << ": " << theirs.failure;
    Decoded ours = DecodeWithOurs(page.coded, page.width, page.height, {1000});
    EXPECT_EQ(ours.failure, "") << path;
    EXPECT_TRUE(ours.rows == theirs.rows) << path;
    std::vector<uint8_t> half(page.coded.begin(), page.coded.begin() + static_cast<std::ptrdiff_t>(
                                                                           page.coded.size() / 2));
    ExpectNoLaterThanLibtiff(half, page.width, page.height, path.string() + " cut in half");
  }
  calstool_test::CalsPage magick_page = calstool_test::ReadCals(dir / "magick.cal");
  EXPECT_EQ(DecodeWithOurs(magick_page.coded, 1001, 300).rows, drawing.rows);
}

// The verifying decode (no pixels made) comes to the same outcome as the
// decode that makes the rows: the rows read whole, the failure, the bytes
// taken and what follows the last row. Over data cut, flipped, padded and
// given the wrong height, and the fuzz corpora's files (a CALS file's own
// page; any other file as data of a small page), in pieces of any size.
TEST(G4Decoder, VerifyingAgreesWithDecoding) {
  struct Case {
    std::string what;
    std::vector<uint8_t> coded;
    uint32_t width;
    uint32_t height;
  };
  std::vector<Case> cases;
  const Page page = RunsPage(2700, 30, 11);
  const std::vector<uint8_t> coded = EncodeWithLibtiff(page);
  cases.push_back({"whole", coded, 2700, 30});
  cases.push_back({"taller", coded, 2700, 40});
  cases.push_back({"shorter", coded, 2700, 20});
  std::vector<uint8_t> padded = coded;
  padded.insert(padded.end(), {0, 0, 'x', 0});
  cases.push_back({"bytes after", padded, 2700, 30});
  for (std::size_t length = 0; length < coded.size(); length += 1 + coded.size() / 60)
    cases.push_back({"cut to " + std::to_string(length),
                     std::vector<uint8_t>(coded.begin(),
                                          coded.begin() + static_cast<std::ptrdiff_t>(length)),
                     2700, 30});
  std::mt19937 random(3);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<uint8_t> flipped = coded;
    flipped[random() % flipped.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    cases.push_back({"flipped, trial " + std::to_string(trial), flipped, 2700, 30});
  }
  for (const char *corpus : {"calstool", "read"})
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(RUZ_FUZZ_CORPUS_DIR) + "/" + corpus)) {
      // A file of the calstool corpus starts with a byte that chooses the
      // conversion.
      std::string bytes = test_support::ReadBytes(entry.path());
      if (std::string(corpus) == "calstool" && !bytes.empty())
        bytes.erase(0, 1);
      test_support::TempDir dir;
      test_support::WriteBytes(dir / "page.cal", bytes);
      calstool_test::CalsPage cals = calstool_test::ReadCals(dir / "page.cal");
      if (cals.width > 0 && cals.height > 0)
        cases.push_back({entry.path().string(), cals.coded, cals.width, cals.height});
      else
        cases.push_back({entry.path().string() + " as data", {bytes.begin(), bytes.end()}, 97,
                         13});
    }
  for (const Case &c : cases) {
    const calstool_test::DecodeOutcome decoded =
        calstool_test::DecodeCoded(c.coded, c.width, c.height, true, 65536);
    for (std::size_t piece : {std::size_t{65536}, std::size_t{1}, std::size_t{7}}) {
      const calstool_test::DecodeOutcome verified =
          calstool_test::DecodeCoded(c.coded, c.width, c.height, false, piece);
      EXPECT_TRUE(verified == decoded) << c.what << ", pieces of " << piece << ": verified "
                                       << verified.Describe() << "; decoded "
                                       << decoded.Describe();
    }
  }
}

} // namespace
