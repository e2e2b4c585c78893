// calstool check on a folder of good files (the samples, files written by
// ImageMagick, GDAL and GraphicsMagick) and damaged ones: each gets the
// right verdict, a break gets the row where it is, and the lines keep the
// inputs' order whatever the number of workers.
//
// Where a cut file breaks comes from an independent writer: Group 4 codes
// the rows of a page in order, each from the one above, so the coded data
// of the page's first k rows (ImageMagick writes them, cropped) is the
// start of the whole page's. Cut there, the data holds k rows whole and
// breaks at row k.
#include "bitmap.h"
#include "tool_run.h"
#include "white_page.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using calstool_test::RunShell;
using calstool_test::RunTool;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr uint32_t kWidth = 300;
constexpr uint32_t kHeight = 120;
constexpr std::size_t kHeaderBytes = 2048;
constexpr std::size_t kEndOfBlockBytes = 3; // 24 bits, with the last code's padding

std::vector<json> JsonLines(const std::string &text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(json::parse(line));
  return lines;
}

// The header's "rpelcnt: WWWWWW,HHHHHH" record with another height.
std::string WithHeight(std::string cals, uint32_t height) {
  std::size_t at = cals.find("rpelcnt:");
  char size[16];
  std::snprintf(size, sizeof size, "%06u", height);
  cals.replace(at + 16, 6, size);
  return cals;
}

class Check : public testing::Test {
protected:
  void SetUp() override {
    calstool_test::WriteNetpbm(dir / "page.pbm", calstool_test::PatternedPage(kWidth, kHeight, 3));
    Peer("/usr/bin/convert page.pbm CALS:magick.cal");
    magick = test_support::ReadBytes(dir / "magick.cal");
    ASSERT_GT(magick.size(), kHeaderBytes + 100);
  }
  void Peer(const std::string &command) {
    calstool_test::Run run = RunShell(dir.path(), command);
    ASSERT_EQ(run.status, 0) << command << ": " << run.err;
  }
  // The coded bytes of the page's first rows, as ImageMagick writes them,
  // without the end-of-block code.
  std::size_t CodedBytesOfFirstRows(uint32_t rows) {
    Peer("/usr/bin/convert page.pbm -crop " + std::to_string(kWidth) + "x" + std::to_string(rows) +
         "+0+0 +repage CALS:part.cal");
    return test_support::ReadBytes(dir / "part.cal").size() - kHeaderBytes - kEndOfBlockBytes;
  }
  // check --json of the paths: the file objects by name, then the summary.
  std::map<std::string, json> CheckJson(const std::vector<std::string> &paths, int status) {
    std::vector<std::string> arguments{"check", "--json", "-j", "4"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    calstool_test::Run run = RunTool(dir.path(), arguments);
    EXPECT_EQ(run.status, status) << run.err;
    std::map<std::string, json> found;
    for (const json &line : JsonLines(run.out))
      found[line.contains("file") ? line["file"].get<std::string>() : "summary"] = line;
    return found;
  }

  test_support::TempDir dir;
  std::string magick;
};

TEST_F(Check, GoodFilesOfEveryWriterPass) {
  std::filesystem::create_directories(dir / "good" / "peers");
  for (const char *sample : {"drawing-a4-300dpi.cal", "floor-plan-gdal.cal"})
    std::filesystem::copy_file(std::string(RUZ_SAMPLES_DIR) + "/" + sample, dir / "good" / sample);
  Peer("/usr/bin/convert page.pbm CALS:good/peers/magick.cals && "
       "/usr/bin/gm convert page.pbm CALS:good/peers/gm.ct1 && "
       "/usr/bin/convert page.pbm -compress None page.tif && "
       "/usr/bin/gdal_translate -q -of CALS page.tif good/peers/gdal.cal");
  ASSERT_EQ(RunTool(dir.path(), {"convert", "page.pbm", "good/ours.cal"}).status, 0);
  // A zero-filled tail up to the next 128-byte record is padding.
  std::string padded = magick + std::string(128 - magick.size() % 128, '\0');
  test_support::WriteBytes(dir / "good" / "padded.cal", padded);

  std::map<std::string, json> found = CheckJson({"good"}, 0);
  ASSERT_EQ(found.size(), 8u);
  for (const auto &[name, line] : found) {
    if (name == "summary")
      continue;
    SCOPED_TRACE(name);
    // GraphicsMagick writes "docls" for the "doccls" keyword: a warning.
    EXPECT_EQ(line["verdict"], name == "good/peers/gm.ct1" ? "warning" : "ok") << line.dump();
    EXPECT_TRUE(line["broken_row"].is_null());
    EXPECT_FALSE(line["width"].is_null());
    EXPECT_EQ(line["file_bytes"].get<uint64_t>() - kHeaderBytes -
                  line["coded_bytes"].get<uint64_t>(),
              line["trailing_bytes"].get<uint64_t>());
  }
  EXPECT_EQ(found["good/padded.cal"]["trailing_bytes"], padded.size() - magick.size());
  EXPECT_EQ(found["good/peers/magick.cals"]["coded_bytes"], magick.size() - kHeaderBytes);
  EXPECT_EQ(found["good/ours.cal"]["height"], kHeight);
  EXPECT_EQ(found["summary"]["summary"]["files"], 7);
  EXPECT_EQ(found["summary"]["summary"]["ok"], 6);
  EXPECT_EQ(found["summary"]["summary"]["warnings"], 1);
  EXPECT_EQ(found["summary"]["summary"]["damaged"], 0);
}

TEST_F(Check, DamagedFilesBreakAtTheirRow) {
  struct Damaged {
    std::string name;
    std::string bytes;
    std::optional<uint32_t> broken_row; // none: the rows are whole
    std::string reason;
  };
  std::vector<Damaged> cases;
  cases.push_back({"cut-0.cal", magick.substr(0, kHeaderBytes), 0u, "no coded data"});
  for (uint32_t rows : {1u, 37u, kHeight - 1}) {
    std::size_t cut = kHeaderBytes + CodedBytesOfFirstRows(rows);
    cases.push_back({"cut-" + std::to_string(rows) + ".cal", magick.substr(0, cut), rows,
                     "the data ends before the last row"});
  }
  // Zero bytes are no code at all: the first row breaks.
  cases.push_back({"zeros.cal", magick.substr(0, kHeaderBytes) + std::string(500, '\0'), 0u,
                   "an invalid code"});
  cases.push_back({"taller.cal", WithHeight(magick, kHeight + 20), kHeight,
                   "the data ends before the last row"});
  cases.push_back({"shorter.cal", WithHeight(magick, kHeight - 20), std::nullopt,
                   "holds 20 rows more than the header's 100"});
  cases.push_back({"text.cal", "this is no CALS file\n", std::nullopt, "not a CALS file"});
  for (const Damaged &damaged : cases)
    test_support::WriteBytes(dir / damaged.name, damaged.bytes);

  std::vector<std::string> names;
  for (const Damaged &damaged : cases)
    names.push_back(damaged.name);
  std::map<std::string, json> found = CheckJson(names, 1);
  for (const Damaged &damaged : cases) {
    SCOPED_TRACE(damaged.name);
    const json &line = found[damaged.name];
    EXPECT_EQ(line["verdict"], "damaged") << line.dump();
    EXPECT_EQ(line["broken_row"].is_null() ? std::optional<uint32_t>()
                                           : line["broken_row"].get<uint32_t>(),
              damaged.broken_row)
        << line.dump();
    EXPECT_NE(line["reasons"].dump().find(damaged.reason), std::string::npos) << line.dump();
  }
  EXPECT_EQ(found["summary"]["summary"]["damaged"], cases.size());
}

TEST_F(Check, BytesAfterTheDataAreAWarningThatStrictCountsAsDamage) {
  test_support::WriteBytes(dir / "tail.cal", magick + "garbage");
  std::map<std::string, json> found = CheckJson({"tail.cal"}, 0);
  EXPECT_EQ(found["tail.cal"]["verdict"], "warning");
  EXPECT_EQ(found["tail.cal"]["trailing_bytes"], 7);
  EXPECT_EQ(found["tail.cal"]["coded_bytes"], magick.size() - kHeaderBytes);

  calstool_test::Run strict = RunTool(dir.path(), {"check", "--strict", "tail.cal"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.out.find("tail.cal: warning: 7 bytes follow the end of the coded data"),
            std::string::npos)
      << strict.out;
}

TEST_F(Check, LinesKeepTheInputsOrderWhateverTheWorkers) {
  // Sizes that finish out of order: a large page before small ones.
  std::filesystem::create_directories(dir / "b" / "inner");
  test_support::WriteBytes(dir / "b" / "a-large.cal", calstool_test::WhitePageCals(60000, 3000));
  for (int i = 0; i < 12; ++i)
    test_support::WriteBytes(dir / "b" / "inner" /
                                 ("f" + std::to_string(i % 10) + std::to_string(i) + ".cals"),
                             i % 4 == 0 ? magick.substr(0, 2500) : magick);
  test_support::WriteBytes(dir / "b" / "skipped.txt", magick);
  test_support::WriteBytes(dir / "first.cal", magick);
  test_support::WriteBytes(dir / "last.bin", magick); // named: taken whatever its ending

  std::vector<std::string> outputs;
  for (const char *jobs : {"1", "8"}) {
    calstool_test::Run run =
        RunTool(dir.path(), {"check", "-j", jobs, "first.cal", "b", "last.bin"});
    EXPECT_EQ(run.status, 1) << run.err;
    // All but the summary, whose time differs.
    outputs.push_back(run.out.substr(0, run.out.rfind("checked ")));
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  std::vector<std::string> files;
  std::istringstream lines(outputs[0]);
  for (std::string line; std::getline(lines, line);)
    files.push_back(line.substr(0, line.find(": ")));
  std::vector<std::string> expected{"first.cal", "b/a-large.cal"};
  for (const char *name :
       {"f00", "f11", "f22", "f33", "f44", "f55", "f66", "f77", "f88", "f99", "f010", "f111"})
    expected.push_back(std::string("b/inner/") + name + ".cals");
  std::sort(expected.begin() + 2, expected.end());
  expected.push_back("last.bin");
  EXPECT_EQ(files, expected) << outputs[0];
}

TEST_F(Check, NamesThatAreNotTextAreShownSafely) {
  if (test_support::RunningUnderWine())
    GTEST_SKIP() << "Windows names are UTF-16: a byte that is not UTF-8 cannot be in one";
  // A byte that is not UTF-8 and an escape sequence, in a folder's names.
  fs::create_directories(dir / "odd");
  test_support::WriteBytes(dir / "odd" / "bad\xFF.cal", magick);
  test_support::WriteBytes(dir / "odd" / "esc\x1B[2J.cal", magick.substr(0, 3000));
  calstool_test::Run as_json = RunTool(dir.path(), {"check", "--json", "odd"});
  EXPECT_EQ(as_json.status, 1) << as_json.err;
  std::vector<json> lines = JsonLines(as_json.out);
  ASSERT_EQ(lines.size(), 3u) << as_json.out;
  EXPECT_EQ(lines[0]["file"], "odd/bad\\xFF.cal");
  EXPECT_EQ(lines[1]["file"], "odd/esc\\x1B[2J.cal");
  EXPECT_EQ(lines[1]["verdict"], "damaged");
  calstool_test::Run text = RunTool(dir.path(), {"check", "odd"});
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("odd/esc\\x1B[2J.cal: damaged: "), std::string::npos) << text.out;
}

TEST_F(Check, AFolderThatCannotBeReadIsReportedAndTheRestGoOn) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine maps no POSIX permission bits that shut a folder";
#else
  fs::create_directories(dir / "archive" / "shut");
  test_support::WriteBytes(dir / "archive" / "a.cal", magick);
  test_support::WriteBytes(dir / "archive" / "shut" / "b.cal", magick);
  test_support::WriteBytes(dir / "archive" / "z.cal", magick);
  fs::permissions(dir / "archive" / "shut", fs::perms::none);
  // Root reads any folder: the run is then made as nobody.
  std::string as_user;
  if (geteuid() == 0) {
    fs::permissions(dir.path(), fs::perms::all);
    as_user = "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  }
  calstool_test::Run run = RunShell(
      dir.path(), as_user + calstool_test::Quote(fs::absolute(CALSTOOL_PATH).string()) +
                      " check -j 2 archive");
  fs::permissions(dir / "archive" / "shut", fs::perms::owner_all);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "archive/a.cal: ok\n"
                     "archive/shut: damaged: cannot read the folder: Permission denied\n"
                     "archive/z.cal: ok\n" +
                         run.out.substr(run.out.find("checked 3 files")))
      << run.out;
  EXPECT_NE(run.out.find("checked 3 files: 2 ok, 0 warnings, 1 damaged"), std::string::npos)
      << run.out;
#endif
}

} // namespace
