// calstool convert --fit: thumbnails against numpy's area mean of the page
// as calstool shows it upright, through every kind of layout.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using calstool_test::PatternedPage;
using calstool_test::Quote;
using calstool_test::RunShell;
using calstool_test::RunTool;
using calstool_test::WriteNetpbm;

// record (0 to 15) of a CALS file replaced by text, padded with spaces.
void PatchRecord(const std::filesystem::path &path, int record, const std::string &text) {
  std::string data = test_support::ReadBytes(path);
  data.replace(std::size_t(record) * 128, 128, text + std::string(128 - text.size(), ' '));
  test_support::WriteBytes(path, data);
}

class Thumbnail : public testing::Test {
protected:
  void ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << testing::PrintToString(arguments) << ": " << run.err;
    EXPECT_EQ(run.err, "");
  }
  // "WIDTHxHEIGHT BITDEPTH COLOURTYPE MAXDIFF" of thumb.png against the
  // area mean of upright.pbm.
  std::string CompareWithAreaMean() {
    std::string script = std::string(RUZ_TEST_SCRIPT_DIR) + "/area_mean.py";
    calstool_test::Run run =
        RunShell(dir.path(), "/usr/bin/convert thumb.png -depth 8 thumb.pgm && /usr/bin/python3 " +
                                 Quote(script) + " upright.pbm thumb.png thumb.pgm");
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  test_support::TempDir dir;
};

// Pages of random specks and bars, stored in each kind of layout: the
// thumbnail of each is compared with the area mean of the page that
// convert to PBM shows upright. The sizes make most scales fall between
// whole numbers, so that output pixels share page pixels at their edges.
TEST_F(Thumbnail, GreyIsTheAreaMeanOfTheUprightPage) {
  struct Case {
    uint32_t width, height;
    const char *rotate;  // --rotate when writing the CALS file
    const char *rorient; // the record put in its place, or "" to keep it
    const char *fit;
    const char *size;    // of the thumbnail
    int bit_depth = 8;   // 1 for a page that fits: it is not scaled
  } cases[] = {
      {301, 203, "0", "", "100x100", "100x67"},     // 3.01 page pixels an output pixel
      {301, 203, "90", "", "64x50", "64x43"},       // stored turned
      {301, 203, "270", "", "50x64", "50x34"},      // stored turned the other way, height-bound
      {301, 203, "180", "", "64x64", "64x43"},
      {203, 301, "0", "180,090", "64x64", "43x64"}, // stored mirrored
      {203, 301, "0", "090,090", "64x64", "64x43"}, // mirrored and turned
      {1000, 3, "0", "", "10x10", "10x1"},          // a sliver keeps a row
      {301, 203, "90", "", "1x1", "1x1"},           // the whole page in one pixel
      {480, 240, "0", "", "240x240", "240x120"},    // a whole-number scale: 2 x 2 pixels each
      // A page inside the box keeps its size and its pixels, however it lies.
      {37, 23, "0", "", "240x240", "37x23", 1},
      {37, 23, "90", "", "240x240", "37x23", 1},
      {23, 37, "0", "090,090", "37x37", "37x23", 1},
      {23, 37, "0", "180,090", "23x37", "23x37", 1},
  };
  for (const Case &c : cases) {
    std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " rotate " +
                        c.rotate + " " + c.rorient + " fit " + c.fit;
    WriteNetpbm(dir / "in.pbm", PatternedPage(c.width, c.height, c.width + c.height));
    ToolOk({"convert", std::string("--rotate=") + c.rotate, "in.pbm", "page.cal"});
    if (*c.rorient != '\0')
      PatchRecord(dir / "page.cal", 7, std::string("rorient: ") + c.rorient);
    ToolOk({"convert", "page.cal", "upright.pbm"});
    ToolOk({"convert", std::string("--fit=") + c.fit, "page.cal", "thumb.png"});
    std::istringstream compared(CompareWithAreaMean());
    std::string size;
    int bit_depth = 0, colour_type = -1;
    double difference = 99;
    compared >> size >> bit_depth >> colour_type >> difference;
    EXPECT_EQ(size, c.size) << label;
    EXPECT_EQ(bit_depth, c.bit_depth) << label;
    EXPECT_EQ(colour_type, 0) << label; // grey
    EXPECT_LE(difference, 1.0) << label;
  }
}

// check --report draws its thumbnails from the rows its own check
// decodes: each, whatever the layout its page is stored in, is the area
// mean of the page that convert to PBM shows upright, fitted into the
// report's 240 square (a page inside it keeps its size, in grey). One
// worker: the thread that hands on the results writes the thumbnails
// (the report's other tests take a worker per core, which write their own).
TEST_F(Thumbnail, TheReportsThumbnailsAreTheAreaMeanOfTheUprightPage) {
  struct Case {
    uint32_t width, height;
    const char *rotate;
    const char *rorient; // the record put in its place, or "" to keep it
    const char *size;
  } cases[] = {
      {1301, 703, "0", "", "240x130"},     {1301, 703, "90", "", "240x130"},
      {703, 1301, "0", "180,090", "130x240"}, {703, 1301, "0", "090,090", "240x130"},
      {1000, 3, "270", "", "240x1"},       {37, 23, "180", "", "37x23"},
  };
  std::vector<std::string> check = {"check", "-j", "1", "--report", "report"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    std::string name = "page" + std::to_string(i) + ".cal";
    WriteNetpbm(dir / "in.pbm", PatternedPage(c.width, c.height, c.width + i));
    ToolOk({"convert", std::string("--rotate=") + c.rotate, "in.pbm", name});
    if (*c.rorient != '\0')
      PatchRecord(dir / name, 7, std::string("rorient: ") + c.rorient);
    ToolOk({"convert", name, "upright" + std::to_string(i) + ".pbm"});
    check.push_back(name);
  }
  calstool_test::Run run = RunTool(dir.path(), check);
  ASSERT_EQ(run.status, 0) << run.err;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    char thumbnail[64];
    std::snprintf(thumbnail, sizeof thumbnail, "report/thumbnails/%05zu.png", i);
    // Removed first: mingw's copy_file does not overwrite.
    std::filesystem::remove(dir / "thumb.png");
    std::filesystem::remove(dir / "upright.pbm");
    std::filesystem::copy_file(dir / thumbnail, dir / "thumb.png");
    std::filesystem::copy_file(dir / ("upright" + std::to_string(i) + ".pbm"), dir / "upright.pbm");
    std::istringstream compared(CompareWithAreaMean());
    std::string size;
    int bit_depth = 0, colour_type = -1;
    double difference = 99;
    compared >> size >> bit_depth >> colour_type >> difference;
    EXPECT_EQ(size, c.size) << i;
    EXPECT_EQ(bit_depth, 8) << i;
    EXPECT_LE(difference, 1.0) << i;
  }
}

// A page whose data breaks, and a page over --max-pixels, each get a
// one-line error naming the file and leave no thumbnail, not even the rows
// before the break.
TEST_F(Thumbnail, RefusedPagesLeaveNoFile) {
  WriteNetpbm(dir / "in.pbm", PatternedPage(301, 203));
  ToolOk({"convert", "in.pbm", "page.cal"});
  std::string data = test_support::ReadBytes(dir / "page.cal");
  test_support::WriteBytes(dir / "cut.cal", data.substr(0, 2048 + (data.size() - 2048) / 2));
  struct Case {
    std::vector<std::string> arguments;
    const char *error; // how it starts
    const char *says;
  } cases[] = {
      {{"convert", "--fit=64x64", "cut.cal", "out.png"}, "calstool: cut.cal: ", "row"},
      {{"convert", "--fit=64x64", "--max-pixels=60000", "page.cal", "out.png"},
       "calstool: page.cal: ", "--max-pixels"},
  };
  for (const Case &c : cases) {
    calstool_test::Run run = RunTool(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 1) << testing::PrintToString(c.arguments);
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(calstool_test::FilesIn(dir.path()),
              (std::vector<std::string>{"cut.cal", "in.pbm", "page.cal"}));
  }
}

} // namespace
