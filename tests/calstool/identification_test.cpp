// Files found by what they hold: check --by-content takes CALS files under
// any ending and passes over the rest, a single convert reads a CALS file
// whatever its ending, and a Type 2 (tiled) header is unsupported, not
// damaged, to check and info alike. The TIFF named .cal is ImageMagick's.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

using calstool_test::RunShell;
using calstool_test::RunTool;
using nlohmann::json;
namespace fs = std::filesystem;

class Identification : public testing::Test {
protected:
  void SetUp() override {
    calstool_test::WriteNetpbm(dir.path() / "page.pbm",
                               calstool_test::PatternedPage(200, 90, 2));
    calstool_test::Run run = RunShell(
        dir.path(), "/usr/bin/convert page.pbm CALS:page.cal && /usr/bin/convert page.pbm page.tif");
    ASSERT_EQ(run.status, 0) << run.err;
    cals = test_support::ReadBytes(dir.path() / "page.cal");
  }

  test_support::TempDir dir;
  std::string cals;
};

TEST_F(Identification, ByContentTakesCalsUnderAnyEndingAndPassesOverTheRest) {
  fs::create_directories(dir.path() / "box/inner");
  test_support::WriteBytes(dir.path() / "box/scan.tif", cals);
  test_support::WriteBytes(dir.path() / "box/inner/sheet.dat", cals);
  test_support::WriteBytes(dir.path() / "box/inner/NOENDING", cals);
  fs::copy_file(dir.path() / "page.tif", dir.path() / "box/tiff.cal");
  test_support::WriteBytes(dir.path() / "box/meeting.cal",
                           "BEGIN:VCALENDAR\r\nSUMMARY:rtype: 1 rpelcnt: srcdocid: \r\n"
                           "END:VCALENDAR\r\n");

  calstool_test::Run text = RunTool(dir.path(), {"check", "--by-content", "box"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.substr(0, text.out.find("; 0.0 MB")),
            "box/inner/NOENDING: ok\nbox/inner/sheet.dat: ok\nbox/scan.tif: ok\n"
            "checked 5 files: 3 ok, 0 warnings, 0 damaged, 2 not CALS")
      << text.out;

  calstool_test::Run listed = RunTool(dir.path(), {"check", "--by-content", "--json", "box"});
  std::map<std::string, std::string> verdicts;
  json summary;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) {
    json object = json::parse(line);
    if (object.contains("summary"))
      summary = object["summary"];
    else
      verdicts[object["file"]] = object["verdict"];
  }
  std::map<std::string, std::string> expected = {
      {"box/inner/NOENDING", "ok"}, {"box/inner/sheet.dat", "ok"}, {"box/scan.tif", "ok"},
      {"box/tiff.cal", "not-cals"},  {"box/meeting.cal", "not-cals"}};
  EXPECT_EQ(verdicts, expected);
  EXPECT_EQ(summary["not_cals"], 2);
  EXPECT_EQ(summary["ok"], 3);

  // Without --by-content the walk goes by the endings: the TIFF named .cal
  // is a damaged CALS file, the others are not looked at.
  calstool_test::Run by_name = RunTool(dir.path(), {"check", "box"});
  EXPECT_EQ(by_name.status, 1);
  EXPECT_NE(by_name.out.find("checked 2 files: 0 ok, 0 warnings, 2 damaged"), std::string::npos)
      << by_name.out;

  // A single convert reads the CALS content of a .dat as CALS: its PBM is
  // ImageMagick's of the original.
  calstool_test::Run convert =
      RunTool(dir.path(), {"convert", "box/inner/sheet.dat", "back.pbm"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(calstool_test::ReadNetpbm(dir.path() / "back.pbm").pixels,
            calstool_test::ReadNetpbm(dir.path() / "page.pbm").pixels);
}

TEST_F(Identification, ATiledHeaderIsUnsupportedNotDamaged) {
  std::string tiled = cals;
  ASSERT_EQ(tiled.substr(6 * 128, 8), "rtype: 1");
  tiled[6 * 128 + 7] = '2';
  test_support::WriteBytes(dir.path() / "tiled.cal", tiled);

  calstool_test::Run check = RunTool(dir.path(), {"check", "--json", "tiled.cal"});
  EXPECT_EQ(check.status, 1);
  json line = json::parse(check.out.substr(0, check.out.find('\n')));
  EXPECT_EQ(line["verdict"], "unsupported");
  EXPECT_EQ(line["rtype"], 2);
  EXPECT_EQ(line["puid"], "x-fmt/28");
  EXPECT_EQ(line["reasons"],
            json::parse(R"([{"code": "format.rtype-unsupported",
                             "text": "CALS Type 2 (tiled) raster; this tool reads Type 1"}])"));

  calstool_test::Run info = RunTool(dir.path(), {"info", "tiled.cal"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, "calstool: tiled.cal: CALS Type 2 (tiled) raster; this tool reads Type 1\n");
}

} // namespace
