// calstool convert, run as a program: round trips through CALS, the four
// rotations, and the attributes written to each kind of output.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

namespace {

using calstool_test::Bitmap;
using calstool_test::PatternedPage;
using calstool_test::ReadNetpbm;
using calstool_test::RunShell;
using calstool_test::RunTool;
using calstool_test::SourcePath;
using calstool_test::WriteNetpbm;
using test_support::TempDir;

// The coded strip and the attributes of a one-strip TIFF.
struct TiffStrip {
  uint32_t width = 0, height = 0;
  uint16_t compression = 0, photometric = 99, orientation = 0;
  float resolution = 0;
  std::vector<uint8_t> coded;
};

TiffStrip ReadStrip(const std::filesystem::path &path) {
  TiffStrip strip;
  TIFF *tiff = TIFFOpen(path.string().c_str(), "r");
  if (tiff == nullptr)
    return strip;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &strip.width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &strip.height);
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &strip.compression);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &strip.photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &strip.orientation);
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &strip.resolution);
  if (TIFFNumberOfStrips(tiff) == 1) {
    strip.coded.resize(TIFFGetStrileByteCount(tiff, 0));
    TIFFReadRawStrip(tiff, 0, strip.coded.data(), static_cast<tmsize_t>(strip.coded.size()));
  }
  TIFFClose(tiff);
  return strip;
}

// The CALS header's record that starts with keyword, without its padding.
std::string HeaderRecord(const std::filesystem::path &path, const std::string &keyword) {
  std::string data = test_support::ReadBytes(path);
  for (std::size_t at = 0; at + 128 <= std::min<std::size_t>(data.size(), 2048); at += 128)
    if (data.compare(at, keyword.size(), keyword) == 0) {
      std::string record = data.substr(at, 128);
      return record.substr(0, record.find_last_not_of(' ') + 1);
    }
  return std::string();
}

class Convert : public testing::Test {
protected:
  void ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  void PeerOk(const std::string &command) {
    calstool_test::Run run = RunShell(dir.path(), command);
    ASSERT_EQ(run.status, 0) << command << ": " << run.err;
  }
  TempDir dir;
};

TEST_F(Convert, PbmThroughCalsIsPixelIdentical) {
  Bitmap page = PatternedPage(301, 203);
  WriteNetpbm(dir / "in.pbm", page);
  ToolOk({"convert", "in.pbm", "page.cal"});
  ToolOk({"convert", "page.cal", "out.pbm"});
  EXPECT_EQ(ReadNetpbm(dir / "out.pbm"), page);
}

// Names beyond ASCII reach the files they name, on Windows too, where the
// arguments come as UTF-16.
TEST_F(Convert, NamesBeyondAsciiAreKept) {
  const std::string in = "Grundri\xc3\x9f-\xe5\x9b\xb3.pbm"; // "Grundriß-図.pbm"
  const std::string cals = "Grundri\xc3\x9f-\xe5\x9b\xb3.cal";
  Bitmap page = PatternedPage(40, 30);
  WriteNetpbm(dir.path() / std::filesystem::u8path(in), page);
  ToolOk({"convert", in, cals});
  ToolOk({"convert", cals, "out.pbm"});
  EXPECT_EQ(ReadNetpbm(dir / "out.pbm"), page);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / std::filesystem::u8path(cals)));
}

TEST_F(Convert, PlainPbmIsReadToo) {
  ToolOk({"convert", SourcePath(std::string(RUZ_FIXTURE_DIR) + "/upright-7x12.pbm"), "page.cal"});
  ToolOk({"convert", "page.cal", "out.pbm"});
  EXPECT_EQ(ReadNetpbm(dir / "out.pbm"),
            ReadNetpbm(std::string(RUZ_FIXTURE_DIR) + "/upright-7x12.pbm"));
}

// A Group 4 TIFF written by another program keeps its coded bytes through
// CALS and back, and so do its size and rotation.
TEST_F(Convert, G4TiffThroughCalsKeepsTheCodedBytes) {
  WriteNetpbm(dir / "in.pbm", PatternedPage(517, 311));
  PeerOk("convert in.pbm -compress Group4 -orient LeftBottom in.tif");
  ToolOk({"convert", "in.tif", "page.cal"});
  ToolOk({"convert", "page.cal", "out.tif"});
  TiffStrip in = ReadStrip(dir / "in.tif");
  TiffStrip out = ReadStrip(dir / "out.tif");
  ASSERT_EQ(in.compression, COMPRESSION_CCITTFAX4);
  ASSERT_FALSE(in.coded.empty());
  EXPECT_EQ(out.coded, in.coded);
  EXPECT_EQ(out.width, 517u);
  EXPECT_EQ(out.height, 311u);
  EXPECT_EQ(out.orientation, ORIENTATION_LEFTBOT);
  EXPECT_EQ(HeaderRecord(dir / "page.cal", "rorient: "), "rorient: 090,270");
}

TEST_F(Convert, CalsToTiffHoldsTheCodedBytesAndTheAttributes) {
  WriteNetpbm(dir / "in.pbm", PatternedPage(64, 48));
  ToolOk({"convert", "in.pbm", "page.cal"});
  ToolOk({"convert", "page.cal", "default.tif"});
  ToolOk({"convert", "page.cal", "--dpi=200", "dense.tif"});
  std::string cals = test_support::ReadBytes(dir / "page.cal");
  TiffStrip strip = ReadStrip(dir / "default.tif");
  EXPECT_EQ(strip.coded, std::vector<uint8_t>(cals.begin() + 2048, cals.end()));
  EXPECT_EQ(strip.width, 64u);
  EXPECT_EQ(strip.height, 48u);
  EXPECT_EQ(strip.compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(strip.photometric, PHOTOMETRIC_MINISWHITE);
  EXPECT_EQ(strip.resolution, 300.0f); // what the driver reports for any CALS file
  EXPECT_EQ(ReadStrip(dir / "dense.tif").resolution, 200.0f);
}

// Grey levels are thresholded at the middle: below 128 is ink.
TEST_F(Convert, GreyPngThroughCalsIsTheThresholdedImage) {
  Bitmap grey{97, 61, {}};
  for (uint32_t y = 0; y < grey.height; ++y)
    for (uint32_t x = 0; x < grey.width; ++x)
      grey.pixels.push_back(static_cast<uint8_t>((x * 5 + y * 3) % 256));
  WriteNetpbm(dir / "grey.pgm", grey, true);
  PeerOk("convert grey.pgm -define png:color-type=0 -define png:bit-depth=8 grey.png");
  ToolOk({"convert", "grey.png", "page.cal"});
  ToolOk({"convert", "page.cal", "out.png"});
  PeerOk("convert out.png -depth 8 out.pgm");
  Bitmap expected = grey;
  for (uint8_t &pixel : expected.pixels)
    pixel = pixel < 128 ? 0 : 255;
  EXPECT_EQ(ReadNetpbm(dir / "out.pgm"), expected);
  PeerOk(
      "identify -format '%[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' out.png > ihdr");
  EXPECT_EQ(test_support::ReadBytes(dir / "ihdr"), "1 0"); // 1-bit grey
}

// A PNG's data is deflated in bands of 64 KiB on several threads and
// joined into one stream. Pillow (an independent reader) must see the
// page's pixels, and Python's zlib the stream whole, its Adler-32 sum and
// every chunk's CRC right, for a page of one row, one that ends in the
// middle of its fifteenth band, and one whose rows fill whole bands.
TEST_F(Convert, PngDeflatedInBandsHoldsThePagesPixels) {
  const char *kCheck = R"(import sys, zlib, struct
import numpy as np
from PIL import Image
data = open('out.png', 'rb').read()
at, idat = 8, b''
while at < len(data):
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    assert struct.unpack('>I', data[at + 8 + length:at + 12 + length])[0] == zlib.crc32(kind + body)
    if kind == b'IDAT':
        idat += body
    at += 12 + length
zlib.decompress(idat)  # raises on a wrong Adler-32 sum or a stream cut short
page = np.asarray(Image.open('page.pbm').convert('L'))
shown = np.asarray(Image.open('out.png').convert('L'))
sys.exit(0 if page.shape == shown.shape and (page == shown).all() else 1)
)";
  test_support::WriteBytes(dir / "check.py", kCheck);
  // Rows of 626 bytes with their filter byte: 104.7 a band; of 4096: 16.
  const Bitmap pages[] = {PatternedPage(3001, 1, 2), PatternedPage(5000, 1500, 3),
                          PatternedPage(4095 * 8, 128, 4)};
  for (const Bitmap &page : pages) {
    SCOPED_TRACE(std::to_string(page.width) + " x " + std::to_string(page.height));
    WriteNetpbm(dir / "page.pbm", page);
    ToolOk({"convert", "page.pbm", "page.cal"});
    ToolOk({"convert", "page.cal", "out.png"});
    PeerOk("/usr/bin/python3 check.py");
  }
}

TEST_F(Convert, ColourAndTransparentPngAreReadOverWhitePaper) {
  // Black and white halves, then the right half made transparent: it shows
  // the paper.
  PeerOk("convert -size 40x10 xc:black -size 40x10 xc:white +append -define png:color-type=6 "
         "rgba.png");
  PeerOk(
      "convert rgba.png -region 40x10+40+0 -alpha transparent -define png:color-type=6 half.png");
  ToolOk({"convert", "half.png", "page.cal"});
  ToolOk({"convert", "page.cal", "out.pbm"});
  Bitmap out = ReadNetpbm(dir / "out.pbm");
  ASSERT_EQ(out.width, 80u);
  EXPECT_EQ(out.at(5, 5), 1);
  EXPECT_EQ(out.at(75, 5), 0);
}

TEST_F(Convert, InterlacedPngIsRead) {
  Bitmap page = PatternedPage(61, 45);
  WriteNetpbm(dir / "in.pbm", page);
  PeerOk("convert in.pbm -interlace PNG in.png");
  ToolOk({"convert", "in.png", "page.cal"});
  ToolOk({"convert", "page.cal", "out.pbm"});
  EXPECT_EQ(ReadNetpbm(dir / "out.pbm"), page);
}

class Rotations : public Convert, public testing::WithParamInterface<int> {};

// Stored turned clockwise by the rotation, shown turned back: the input
// comes out as it went in, and the stored raster is what a TIFF reader that
// honours Orientation also shows upright.
TEST_P(Rotations, WrittenAndReadBackUnchanged) {
  int degrees = GetParam();
  Bitmap page = PatternedPage(45, 29, 3);
  WriteNetpbm(dir / "in.pbm", page);
  ToolOk({"convert", "in.pbm", "--rotate=" + std::to_string(degrees), "page.cal"});
  ToolOk({"convert", "page.cal", "out.pbm"});
  EXPECT_EQ(ReadNetpbm(dir / "out.pbm"), page);

  calstool_test::Run info = RunTool(dir.path(), {"info", "--json", "page.cal"});
  bool quarter = degrees % 180 != 0;
  std::string size = quarter ? "\"width\": 29, \"height\": 45" : "\"width\": 45, \"height\": 29";
  EXPECT_NE(info.out.find(size), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"rotation\": " + std::to_string(degrees)), std::string::npos);

  ToolOk({"convert", "page.cal", "page.tif"});
  PeerOk("convert page.tif -auto-orient peer.pbm");
  EXPECT_EQ(ReadNetpbm(dir / "peer.pbm"), page);
}

INSTANTIATE_TEST_SUITE_P(Degrees, Rotations, testing::Values(0, 90, 180, 270));

TEST_F(Convert, RotationOf90IsShownTurnedCounterClockwise) {
  std::string fixtures = SourcePath(RUZ_FIXTURE_DIR);
  ToolOk({"convert", fixtures + "/stored-12x7-rot90.cal", "out.png"});
  PeerOk("convert out.png out.pbm");
  EXPECT_EQ(ReadNetpbm(dir / "out.pbm"), ReadNetpbm(fixtures + "/upright-7x12.pbm"));
}

TEST_F(Convert, CalsToCalsKeepsDataSizeAndRotation) {
  WriteNetpbm(dir / "in.pbm", PatternedPage(99, 71));
  ToolOk({"convert", "in.pbm", "--rotate=270", "--dpi=400", "page.cal"});
  ToolOk({"convert", "file://" + (dir / "page.cal").string(), "copy.cal"});
  std::string original = test_support::ReadBytes(dir / "page.cal");
  std::string copy = test_support::ReadBytes(dir / "copy.cal");
  EXPECT_EQ(copy.substr(2048), original.substr(2048));
  for (const char *keyword : {"rorient: ", "rpelcnt: ", "rtype: "})
    EXPECT_EQ(HeaderRecord(dir / "copy.cal", keyword), HeaderRecord(dir / "page.cal", keyword));
  EXPECT_EQ(HeaderRecord(dir / "page.cal", "rdensty: "), "rdensty: 0400");
  // The copy keeps the header's density unless --dpi says otherwise.
  EXPECT_EQ(HeaderRecord(dir / "copy.cal", "rdensty: "), "rdensty: 0400");
  ToolOk({"convert", "page.cal", "--dpi=250", "given.cal"});
  EXPECT_EQ(HeaderRecord(dir / "given.cal", "rdensty: "), "rdensty: 0250");
}

TEST_F(Convert, ResolutionComesFromTheInputOrDpi) {
  WriteNetpbm(dir / "in.pbm", PatternedPage(20, 20));
  PeerOk("convert in.pbm -units PixelsPerInch -density 150 in.png");
  ToolOk({"convert", "in.png", "from-png.cal"});
  ToolOk({"convert", "in.png", "--dpi=600", "given.cal"});
  ToolOk({"convert", "in.pbm", "from-pbm.cal"});
  EXPECT_EQ(HeaderRecord(dir / "from-png.cal", "rdensty: "), "rdensty: 0150");
  EXPECT_EQ(HeaderRecord(dir / "given.cal", "rdensty: "), "rdensty: 0600");
  EXPECT_EQ(HeaderRecord(dir / "from-pbm.cal", "rdensty: "), "rdensty: 0300");
}

TEST_F(Convert, ReplacesALongerFileWholly) {
  WriteNetpbm(dir / "big.pbm", PatternedPage(400, 400));
  WriteNetpbm(dir / "small.pbm", PatternedPage(10, 10));
  ToolOk({"convert", "big.pbm", "page.cal"});
  ToolOk({"convert", "small.pbm", "page.cal"});
  ToolOk({"convert", "page.cal", "out.pbm"});
  EXPECT_EQ(ReadNetpbm(dir / "out.pbm"), PatternedPage(10, 10));
  EXPECT_EQ(calstool_test::FilesIn(dir.path()),
            (std::vector<std::string>{"big.pbm", "out.pbm", "page.cal", "small.pbm"}));
}

} // namespace
