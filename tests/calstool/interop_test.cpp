// calstool against independent CALS readers and writers (ImageMagick and
// GDAL, installed from Debian as test peers): pixels agree both ways.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>

namespace {

using calstool_test::Bitmap;
using calstool_test::PatternedPage;
using calstool_test::ReadNetpbm;
using calstool_test::RunShell;
using calstool_test::RunTool;
using calstool_test::WriteNetpbm;

// Sends one page through calstool and a peer program, in either direction, and compares the result
// with the page kept in memory. The fixture writes that page as in.pbm in the test's own temporary
// directory. Commands run there and each leaves a file for the next, so their order matters.
class Interop : public testing::Test {
protected:
  void SetUp() override {
    // Neither side is a multiple of 8: 333 pixels fill 41 bytes and 5 bits of a 42nd, so the
    // padding at row ends is tried too.
    page = PatternedPage(333, 217, 5);
    WriteNetpbm(dir / "in.pbm", page);
  }
  void Ok(const calstool_test::Run &run, const std::string &what) {
    // A failed ASSERT returns from this helper alone, so the calling test still runs its later
    // steps.
    ASSERT_EQ(run.status, 0) << what << ": " << run.err;
  }
  test_support::TempDir dir;
  Bitmap page;
};

TEST_F(Interop, PeersReadWhatCalstoolWrites) {
  Ok(RunTool(dir.path(), {"convert", "in.pbm", "ours.cal"}), "calstool");
  Ok(RunShell(dir.path(), "convert ours.cal magick.pbm"), "ImageMagick");
  EXPECT_EQ(ReadNetpbm(dir / "magick.pbm"), page);
  Ok(RunShell(dir.path(),
              "gdal_translate -q -of GTiff ours.cal gdal.tif && convert gdal.tif gdal.pbm"),
     "GDAL");
  EXPECT_EQ(ReadNetpbm(dir / "gdal.pbm"), page);
}

TEST_F(Interop, CalstoolReadsWhatPeersWrite) {
  // The CALS: prefix makes ImageMagick choose the format by name, not by the file's ending.
  Ok(RunShell(dir.path(), "convert in.pbm CALS:magick.cal"), "ImageMagick");
  Ok(RunShell(dir.path(), "convert in.pbm -compress None in.tif && "
                          "gdal_translate -q -of CALS in.tif gdal.cal"),
     "GDAL");
  for (const char *name : {"magick", "gdal"}) {
    std::string cals = std::string(name) + ".cal";
    std::string pbm = std::string(name) + ".pbm";
    Ok(RunTool(dir.path(), {"convert", cals, pbm}), cals);
    EXPECT_EQ(ReadNetpbm(dir / pbm), page) << cals;
  }
}

} // namespace
