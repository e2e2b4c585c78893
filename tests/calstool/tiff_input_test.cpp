// TIFF inputs beyond a plain strip: tiled files, whose tiles are cropped at
// the right and bottom edges, and every Orientation, the mirrored ones
// undone on the pixels since a CALS page records only a turn. The fixtures
// are written here with libtiff, so that the tests need no other program.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using calstool_test::Bitmap;
using calstool_test::PatternedPage;
using calstool_test::ReadNetpbm;
using calstool_test::RunTool;
using test_support::TempDir;

struct Layout {
  uint16_t bits = 1;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t compression = COMPRESSION_NONE;
  uint32_t tile_width = 0; // 0: the image in one strip
  uint32_t tile_length = 0;
  uint16_t orientation = ORIENTATION_TOPLEFT;
};

// A tile written as these bytes instead of its pixels.
struct RawTile {
  uint32_t index;
  std::string bytes;
};

// The raster to store so that a reader that honours orientation shows
// upright: TIFF names the sides of the page where stored row 0 and stored
// column 0 lie.
Bitmap StoredFor(const Bitmap &upright, uint16_t orientation) {
  static const char *const kSides[] = {"TL", "TR", "BR", "BL", "LT", "RT", "RB", "LB"};
  char row0 = kSides[orientation - 1][0];
  char column0 = kSides[orientation - 1][1];
  bool rows_across = row0 == 'T' || row0 == 'B';
  Bitmap stored{rows_across ? upright.width : upright.height,
                rows_across ? upright.height : upright.width,
                {}};
  for (uint32_t r = 0; r < stored.height; ++r)
    for (uint32_t c = 0; c < stored.width; ++c) {
      uint32_t x, y;
      if (rows_across) {
        y = row0 == 'T' ? r : upright.height - 1 - r;
        x = column0 == 'L' ? c : upright.width - 1 - c;
      } else {
        x = row0 == 'L' ? r : upright.width - 1 - r;
        y = column0 == 'T' ? c : upright.height - 1 - c;
      }
      stored.pixels.push_back(upright.at(x, y));
    }
  return stored;
}

// A grey level darker than the middle for ink, else lighter, varied with
// the place so that every level near the middle occurs.
uint32_t SampleOf(bool ink, const Layout &layout, uint32_t x, uint32_t y) {
  uint32_t top = (1u << layout.bits) - 1;
  uint32_t half = (top + 1) / 2;
  uint32_t brightness = ink ? (x * 7 + y * 3) % half : half + (x * 5 + y * 11) % (top + 1 - half);
  return layout.photometric == PHOTOMETRIC_MINISWHITE ? top - brightness : brightness;
}

void PutSample(std::vector<uint8_t> &row, std::size_t at, uint32_t x, uint16_t bits,
               uint32_t value) {
  if (bits == 16) {
    auto sample = static_cast<uint16_t>(value);
    std::memcpy(row.data() + at + std::size_t(x) * 2, &sample, 2);
    return;
  }
  std::size_t bit = std::size_t(x) * bits;
  row[at + bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
}

// Writes page as the layout says; the tiles' padding is ink, so that a
// reader that shows it fails.
void WriteTiff(const std::filesystem::path &path, const Bitmap &page, const Layout &layout,
               const RawTile *raw = nullptr) {
  TIFF *tiff = TIFFOpen(path.string().c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.orientation);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  auto sample = [&](uint32_t x, uint32_t y) {
    bool ink = x >= page.width || y >= page.height || page.at(x, y) != 0;
    return SampleOf(ink, layout, x, y);
  };
  if (layout.tile_width == 0) {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.height);
    std::size_t row_bytes = static_cast<std::size_t>(TIFFScanlineSize(tiff));
    std::vector<uint8_t> strip(row_bytes * page.height);
    for (uint32_t y = 0; y < page.height; ++y)
      for (uint32_t x = 0; x < page.width; ++x)
        PutSample(strip, y * row_bytes, x, layout.bits, sample(x, y));
    EXPECT_GT(TIFFWriteEncodedStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size())), 0);
  } else {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tile_width);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tile_length);
    std::size_t row_bytes = static_cast<std::size_t>(TIFFTileRowSize(tiff));
    for (uint32_t top = 0; top < page.height; top += layout.tile_length)
      for (uint32_t left = 0; left < page.width; left += layout.tile_width) {
        uint32_t index = TIFFComputeTile(tiff, left, top, 0, 0);
        if (raw != nullptr && raw->index == index) {
          std::string bytes = raw->bytes; // libtiff takes them through a writable pointer
          EXPECT_GT(
              TIFFWriteRawTile(tiff, index, bytes.data(), static_cast<tmsize_t>(bytes.size())), 0);
          continue;
        }
        std::vector<uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (uint32_t j = 0; j < layout.tile_length; ++j)
          for (uint32_t i = 0; i < layout.tile_width; ++i)
            PutSample(tile, j * row_bytes, i, layout.bits, sample(left + i, top + j));
        EXPECT_GT(
            TIFFWriteEncodedTile(tiff, index, tile.data(), static_cast<tmsize_t>(tile.size())), 0);
      }
  }
  TIFFClose(tiff);
}

class TiffInput : public testing::Test {
protected:
  void ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  // in.tif through CALS to a PBM file, read back.
  Bitmap ThroughCals(const std::vector<std::string> &options = {}) {
    std::vector<std::string> arguments = {"convert", "in.tif"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("page.cal");
    ToolOk(arguments);
    ToolOk({"convert", "page.cal", "out.pbm"});
    return ReadNetpbm(dir / "out.pbm");
  }
  TempDir dir;
};

struct TiledCase {
  const char *label;
  Layout layout;
  uint32_t width, height;
};

// Sizes that are no multiple of the tile's, so that the tiles at the right
// and at the bottom are cut; a Group 4 tile is never copied as a CALS page.
TEST_F(TiffInput, TiledImagesAreReadCroppedAndThresholded) {
  const TiledCase cases[] = {
      {"1-bit, white 0", {1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 16, 16}, 45, 37},
      {"1-bit, black 0, deflate",
       {1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 32, 16},
       70,
       33},
      {"1-bit, Group 4", {1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 16, 32}, 37, 70},
      {"Group 4, one tile larger than the image",
       {1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 64, 64},
       50,
       40},
      {"4-bit grey, LZW", {4, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 16, 16}, 41, 29},
      {"8-bit grey, black 0", {8, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 16, 16}, 45, 37},
      {"8-bit grey, white 0, LZW", {8, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW, 48, 32}, 100, 50},
      {"16-bit grey, deflate",
       {16, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE, 16, 16},
       33,
       17},
  };
  for (const TiledCase &c : cases) {
    SCOPED_TRACE(c.label);
    Bitmap page = PatternedPage(c.width, c.height, 7);
    WriteTiff(dir / "in.tif", page, c.layout);
    EXPECT_EQ(ThroughCals(), page);
  }
}

// Each Orientation read from strips, from a Group 4 strip (copied unchanged
// only when nothing is mirrored) and from tiles: the page comes out upright.
TEST_F(TiffInput, EveryOrientationComesOutUpright) {
  const std::pair<const char *, Layout> layouts[] = {
      {"strip", {1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE}},
      {"Group 4 strip", {1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4}},
      {"8-bit tiles", {8, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW, 16, 16}},
  };
  Bitmap upright = PatternedPage(45, 29, 5);
  for (const auto &[label, base] : layouts)
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(label) + ", orientation " + std::to_string(orientation));
      Layout layout = base;
      layout.orientation = orientation;
      WriteTiff(dir / "in.tif", StoredFor(upright, orientation), layout);
      EXPECT_EQ(ThroughCals(), upright);
    }
}

// A mirrored file stored turned by --rotate still comes back upright.
TEST_F(TiffInput, AMirroredFileTurnsAsAnyOther) {
  Bitmap upright = PatternedPage(45, 29, 9);
  Layout layout{1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 16, 16, ORIENTATION_RIGHTBOT};
  WriteTiff(dir / "in.tif", StoredFor(upright, ORIENTATION_RIGHTBOT), layout);
  EXPECT_EQ(ThroughCals({"--rotate=90"}), upright);
}

// A tiled page larger than the turn's memory budget is read a row of tiles
// at a time into the turn's scratch file and comes back unchanged.
TEST_F(TiffInput, ATiledPageLargerThanTheTurnBudgetComesBackWhole) {
  constexpr uint32_t kWidth = 8192, kHeight = 16384 + 20, kTile = 16;
  constexpr std::size_t kRowBytes = kWidth / 8;
  auto row_of = [](uint32_t y) {
    std::vector<uint8_t> row(kRowBytes);
    for (int k = 0; k < 4; ++k)
      row[static_cast<std::size_t>(k)] = static_cast<uint8_t>(y >> (24 - 8 * k));
    row[(y * 13) % kRowBytes] |= static_cast<uint8_t>(0x80 >> (y % 8));
    return row;
  };
  TIFF *tiff = TIFFOpen((dir / "in.tif").string().c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 512);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
  std::string expected;
  std::vector<uint8_t> tile(512 / 8 * kTile);
  for (uint32_t top = 0; top < kHeight; top += kTile) {
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t y = top; y < top + kTile; ++y) {
      rows.push_back(y < kHeight ? row_of(y) : std::vector<uint8_t>(kRowBytes, 0xFF));
      if (y < kHeight)
        expected.append(rows.back().begin(), rows.back().end());
    }
    for (uint32_t left = 0; left < kWidth; left += 512) {
      for (uint32_t j = 0; j < kTile; ++j)
        std::memcpy(tile.data() + j * 64, rows[j].data() + left / 8, 64);
      ASSERT_GT(TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, left, top, 0, 0), tile.data(),
                                     static_cast<tmsize_t>(tile.size())),
                0);
    }
  }
  TIFFClose(tiff);

  ToolOk({"convert", "in.tif", "--rotate=180", "page.cal"});
  ToolOk({"convert", "page.cal", "out.pbm"});
  std::string pbm = test_support::ReadBytes(dir / "out.pbm");
  ASSERT_GT(pbm.size(), expected.size());
  std::string header = pbm.substr(0, pbm.size() - expected.size());
  EXPECT_EQ(header.rfind("P4", 0), 0u);
  EXPECT_NE(header.find("8192 16404"), std::string::npos) << header;
  EXPECT_TRUE(pbm.compare(header.size(), expected.size(), expected) == 0);
}

// Sets the value of a one-value entry in the first directory of a little
// endian TIFF file, as a damaged or odd file would hold it.
void PatchTag(const std::filesystem::path &path, uint16_t tag, uint32_t value) {
  std::string data = test_support::ReadBytes(path);
  auto at = [&data](std::size_t offset, int bytes) {
    uint32_t number = 0;
    for (int k = bytes - 1; k >= 0; --k)
      number = number << 8 | static_cast<uint8_t>(data[offset + static_cast<std::size_t>(k)]);
    return number;
  };
  ASSERT_EQ(data.substr(0, 2), "II");
  std::size_t directory = at(4, 4);
  for (uint32_t i = 0; i < at(directory, 2); ++i) {
    std::size_t entry = directory + 2 + 12 * std::size_t(i);
    if (at(entry, 2) != tag)
      continue;
    int bytes = at(entry + 2, 2) == TIFF_SHORT ? 2 : 4;
    for (int k = 0; k < bytes; ++k)
      data[entry + 8 + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
    test_support::WriteBytes(path, data);
    return;
  }
  FAIL() << "no tag " << tag;
}

struct BadTiles {
  const char *label;
  std::function<void(const std::filesystem::path &)> make;
  const char *says;
};

// A 40 x 40 page in 16 x 16 tiles whose tile 4, the middle one of the
// second row of tiles, holds these bytes.
void WriteWithTile4(const std::filesystem::path &path, uint16_t bits, uint16_t compression,
                    const std::string &bytes) {
  RawTile raw{4, bytes};
  WriteTiff(path, PatternedPage(40, 40), {bits, PHOTOMETRIC_MINISWHITE, compression, 16, 16}, &raw);
}

TEST(TiffInputErrors, BadTilesGiveOneLineAndNoOutput) {
  const BadTiles cases[] = {
      {"a tile cut short",
       [](const auto &path) { WriteWithTile4(path, 1, COMPRESSION_NONE, "\x01\x02\x03"); },
       "in.tif: the TIFF data is damaged or cut short at row 17 of 40 ("},
      {"a damaged tile",
       [](const auto &path) {
         WriteWithTile4(path, 8, COMPRESSION_ADOBE_DEFLATE, std::string(50, '\x5a'));
       },
       "in.tif: the TIFF data is damaged or cut short at row 17 of 40 ("},
      {"tiles too large to hold a row of",
       [](const auto &path) {
         // One tile of the 1250 is written: the tiles are never read. The
         // page is within the pixel cap; a row of its tiles, at 16 bits a
         // pixel, is not within the reader's budget.
         TIFF *tiff = TIFFOpen(path.string().c_str(), "w");
         TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 20000);
         TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 8192);
         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
         TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
         TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
         TIFFSetField(tiff, TIFFTAG_TILELENGTH, 8192);
         char byte = 0;
         TIFFWriteRawTile(tiff, 0, &byte, 1);
         TIFFClose(tiff);
       },
       "in.tif: the TIFF tiles are too large to read a row of them at a time (16 x 8192)\n"},
      {"tiles far larger than the page",
       [](const auto &path) {
         WriteTiff(path, PatternedPage(20, 16),
                   {8, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 16, 16});
         PatchTag(path, TIFFTAG_TILEWIDTH, 16384);
         PatchTag(path, TIFFTAG_TILELENGTH, 16384);
       },
       "in.tif: the TIFF tiles (16384 x 16384) are far larger than the page (20 x 16)\n"},
      {"tall tiles on a page of one row",
       [](const auto &path) {
         TIFF *tiff = TIFFOpen(path.string().c_str(), "w");
         TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4096);
         TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
         TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
         TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 4096);
         TIFFSetField(tiff, TIFFTAG_TILELENGTH, 65536);
         char byte = 0;
         TIFFWriteRawTile(tiff, 0, &byte, 1);
         TIFFClose(tiff);
       },
       "in.tif: the TIFF tiles (4096 x 65536) are far larger than the page (4096 x 1)\n"},
      {"1-bit tiles that end inside a byte",
       [](const auto &path) {
         WriteTiff(path, PatternedPage(20, 16),
                   {1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, 16, 16});
         PatchTag(path, TIFFTAG_TILEWIDTH, 12);
       },
       "in.tif: TIFF tiles 12 pixels wide do not end on a whole byte (not supported)\n"},
  };
  for (const BadTiles &c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    c.make(dir / "in.tif");
    calstool_test::Run run = RunTool(dir.path(), {"convert", "in.tif", "out.cal"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind(std::string("calstool: ") + c.says, 0), 0u) << run.err;
    EXPECT_EQ(calstool_test::FilesIn(dir.path()), std::vector<std::string>{"in.tif"});
  }
}

} // namespace
