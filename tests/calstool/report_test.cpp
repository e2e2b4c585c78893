// calstool check --report, looked at in a real browser: Debian's headless
// Chromium, driven through WebDriver by report_browser.py, opens the page
// made of a folder with good, warning and damaged files; and a run that
// fails leaves the report that was there.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using calstool_test::PatternedPage;
using calstool_test::Quote;
using calstool_test::RunShell;
using calstool_test::RunTool;
using nlohmann::json;

class Report : public testing::Test {
protected:
  void ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << testing::PrintToString(arguments) << ": " << run.err;
  }
  test_support::TempDir dir;
};

// A name with markup and quotes in it shows as text and adds nothing to the
// page; the turned page's thumbnail is upright like the others; the cut
// page shows the rows before its break, as the whole page's thumbnail does,
// and nothing below it; the file that is not CALS gets a box without an
// image.
TEST_F(Report, ShowsACardPerFileWithThumbnailsAndFiltersTheDamaged) {
  if (test_support::RunningUnderWine())
    GTEST_SKIP() << "headless Chromium and its WebDriver are Linux programs, driven from a "
                    "Linux test";
  const std::string hostile = "<img src=x onerror=document.title=1>&amp;'\".cal";
  calstool_test::WriteNetpbm(dir / "page.pbm", PatternedPage(301, 203));
  std::filesystem::create_directory(dir / "files");
  ToolOk({"convert", "page.pbm", "files/ok.cal"});
  ToolOk({"convert", "--rotate=90", "page.pbm", "files/turned.cal"});
  std::string good = test_support::ReadBytes(dir / "files/ok.cal");
  test_support::WriteBytes(dir / "files" / hostile, good);
  test_support::WriteBytes(dir / "files/warning.cal", good + "trailing bytes");
  test_support::WriteBytes(dir / "files/cut.cal", good.substr(0, 2048 + (good.size() - 2048) / 2));
  test_support::WriteBytes(dir / "files/notcals.cal", "plain text, not a drawing\n");

  calstool_test::Run check =
      RunTool(dir.path(), {"check", "--json", "--report", "report", "files"});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(calstool_test::FilesIn(dir / "report"),
            (std::vector<std::string>{"index.html", "thumbnails"}));
  EXPECT_EQ(calstool_test::FilesIn(dir / "report/thumbnails").size(), 5u);
  uint32_t broken_row = 0;
  for (std::size_t at = 0, end; (end = check.out.find('\n', at)) != std::string::npos;
       at = end + 1) {
    json line = json::parse(check.out.substr(at, end - at));
    if (line.value("file", "") == "files/cut.cal")
      broken_row = line["broken_row"];
  }
  ASSERT_GT(broken_row, 0u) << check.out;

  std::string script = std::string(RUZ_TEST_SCRIPT_DIR) + "/report_browser.py";
  calstool_test::Run browser = RunShell(
      dir.path(), "/usr/bin/timeout 180 /usr/bin/python3 " + Quote(script) + " report profile");
  ASSERT_EQ(browser.status, 0) << browser.err;
  json seen = json::parse(browser.out);

  EXPECT_EQ(seen["console"], json::array()) << seen["console"].dump();
  EXPECT_EQ(seen["title"], "calstool check: 6 files");
  std::map<std::string, std::string> expected = {
      {"files/ok.cal", "ok"},        {"files/turned.cal", "ok"},
      {"files/" + hostile, "ok"},    {"files/warning.cal", "warning"},
      {"files/cut.cal", "damaged"},  {"files/notcals.cal", "damaged"}};
  std::map<std::string, std::string> verdicts;
  std::map<std::string, std::string> images; // by card, the file's path
  for (const json &card : seen["cards"]) {
    verdicts[card["name"]] = card["verdict"];
    EXPECT_TRUE(card["shown"].get<bool>()) << card.dump();
    if (!card["image"].is_null())
      images[card["name"]] = card["image"].get<std::string>().substr(std::strlen("file://"));
  }
  EXPECT_EQ(verdicts, expected);
  EXPECT_EQ(images.count("files/notcals.cal"), 0u);

  // 301 x 203 upright in a 240 square: 240 x 162, turned page or not.
  ASSERT_EQ(seen["images"].size(), 5u) << seen["images"].dump();
  for (const json &image : seen["images"]) {
    EXPECT_NE(image["src"].get<std::string>().find("/report/thumbnails/"), std::string::npos)
        << image.dump();
    EXPECT_EQ(image["width"], 240) << image.dump();
    EXPECT_EQ(image["height"], 162) << image.dump();
  }

  for (const json &card : seen["filtered"])
    EXPECT_EQ(card["shown"].get<bool>(), card["verdict"] == "damaged") << card.dump();
  EXPECT_EQ(seen["count_text"], "showing 2 of 6");
  std::set<std::string> unfiltered(seen["unfiltered"].begin(), seen["unfiltered"].end());
  EXPECT_EQ(unfiltered.size(), 6u);
  // The code filter shows the files of one code; each card's checksum is
  // the file's whole in its title.
  EXPECT_EQ(seen["one_code"], json::array({"files/cut.cal"}));
  std::string sum = RunShell(dir.path(), "/usr/bin/sha256sum files/warning.cal").out.substr(0, 64);
  EXPECT_EQ(seen["checksums"]["files/warning.cal"], "sha256 " + sum + " (click to copy)");

  // Thumbnail row y covers page rows y * 203 / 162 to (y + 1) * 203 / 162.
  ASSERT_EQ(RunShell(dir.path(), "/usr/bin/convert " + Quote(images["files/ok.cal"]) +
                                     " whole.pgm && /usr/bin/convert " +
                                     Quote(images["files/cut.cal"]) + " cut.pgm")
                .status,
            0);
  calstool_test::Bitmap whole = calstool_test::ReadNetpbm(dir / "whole.pgm");
  calstool_test::Bitmap cut = calstool_test::ReadNetpbm(dir / "cut.pgm");
  ASSERT_EQ(cut.height, 162u);
  uint32_t first_lost = broken_row * 162 / 203;
  auto row = [](const calstool_test::Bitmap &image, uint32_t y) {
    return std::vector<uint8_t>(image.pixels.begin() + std::ptrdiff_t(y) * image.width,
                                image.pixels.begin() + std::ptrdiff_t(y + 1) * image.width);
  };
  for (uint32_t y = 0; y < cut.height; ++y)
    EXPECT_EQ(row(cut, y) == row(whole, y), y < first_lost) << "row " << y << " of " << cut.height
                                                             << ", broken at " << broken_row;
}

// A run whose page cannot replace the one there (made read-only) fails at
// its end, once its thumbnails are written: the report that was there
// keeps its page and its thumbnails, which the run's own would have
// replaced, and nothing of the run is left beside them. Once the page may
// be replaced again, the next run replaces both.
TEST_F(Report, ARunThatFailsLeavesTheReportThatWasThere) {
  namespace fs = std::filesystem;
  calstool_test::WriteNetpbm(dir / "first.pbm", PatternedPage(301, 203, 1));
  calstool_test::WriteNetpbm(dir / "second.pbm", PatternedPage(301, 203, 2));
  ToolOk({"convert", "first.pbm", "a.cal"});
  ToolOk({"check", "--report", "report", "a.cal"});
  const fs::path page = dir / "report/index.html";
  const fs::path thumbnail = dir / "report/thumbnails/00000.png";
  const std::string page_before = test_support::ReadBytes(page);
  const std::string thumbnail_before = test_support::ReadBytes(thumbnail);

  ToolOk({"convert", "second.pbm", "a.cal"});
  const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(page, writable, fs::perm_options::remove);
  calstool_test::Run failed = RunTool(dir.path(), {"check", "--report", "report", "a.cal"});
  EXPECT_NE(failed.status, 0);
  EXPECT_NE(failed.err.find("index.html"), std::string::npos) << failed.err;
  EXPECT_EQ(test_support::ReadBytes(page), page_before);
  EXPECT_EQ(test_support::ReadBytes(thumbnail), thumbnail_before);
  EXPECT_EQ(calstool_test::FilesIn(dir / "report"),
            (std::vector<std::string>{"index.html", "thumbnails"}));
  EXPECT_EQ(calstool_test::FilesIn(dir / "report/thumbnails"),
            (std::vector<std::string>{"00000.png"}));

  fs::permissions(page, fs::perms::owner_write, fs::perm_options::add);
  ToolOk({"check", "--report", "report", "a.cal"});
  EXPECT_NE(test_support::ReadBytes(thumbnail), thumbnail_before);
  EXPECT_NE(test_support::ReadBytes(page), page_before);
}

} // namespace
