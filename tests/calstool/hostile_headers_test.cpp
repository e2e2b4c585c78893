// Inputs that mislead or fail, each told in one line that names what is
// wrong: a header whose page size or turn the driver reads otherwise than
// its text says, inputs that are no files, a scratch file the system will
// not let grow. None leaves an output or a temporary file behind. A turned page
// that fits its thumbnail box is made in the memory and time of the plain
// conversion, not at a byte a pixel of the whole page.
#include "tool_run.h"
#include "white_page.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using calstool_test::FilesIn;
using calstool_test::Quote;
using calstool_test::RunShell;
using calstool_test::WhitePageCals;
using nlohmann::json;
using test_support::TempDir;

constexpr int kPeakLimitKiB = 64 * 1024;
constexpr auto kTimeLimit = std::chrono::seconds(30);

// cals with its record (0 to 15) replaced by text, padded with spaces.
std::string WithRecord(std::string cals, int record, const std::string &text) {
  cals.replace(std::size_t(record) * 128, 128, text + std::string(128 - text.size(), ' '));
  return cals;
}

constexpr int kOrientationRecord = 7;
constexpr int kSizeRecord = 8;

// A white 64 x 48 page whose record holds text.
std::string SmallPageWith(int record, const std::string &text) {
  return WithRecord(WhitePageCals(64, 48), record, text);
}

std::string TurnedPage(uint32_t width, uint32_t height) {
  return WithRecord(WhitePageCals(width, height), kOrientationRecord, "rorient: 090,270");
}

const std::string kSizeRefused =
    "\" is not two plain decimal numbers in columns 9-14 and 16-21 with the comma in column 15; "
    "the driver reads it as ";
const std::string kTurnRefused =
    "\" is not plain decimal numbers (such as 090,270); the driver reads it as a turn of ";

struct HostileCase {
  const char *label;
  std::string bytes;     // of in.cal
  std::string prepare;   // shell commands that make the other inputs, or ""
  std::string limits;    // shell commands that limit the run, or ""
  std::vector<std::string> arguments;
  int status;
  std::string line;      // all of standard error
  std::vector<std::string> made = {}; // the files a run that succeeds writes
  bool measured = false; // peak memory and time bounded
};

// calstool with the row's arguments in dir: on POSIX systems through the
// shell, after its limits, scratch files in dir/tmp, under GNU time when
// its peak memory is wanted (it lands in .peak).
calstool_test::Run RunLimited(const std::filesystem::path &dir, const HostileCase &row) {
#ifdef _WIN32
  return calstool_test::RunTool(dir, row.arguments);
#else
  std::string command = row.limits + " TMPDIR=tmp ";
#ifdef CALSTOOL_BOUND_MEMORY
  if (row.measured)
    command += "/usr/bin/time -o .peak -f %M ";
#endif
  command += Quote(CALSTOOL_PATH);
  for (const std::string &argument : row.arguments)
    command += " " + Quote(argument);
  return RunShell(dir, command);
#endif
}

TEST(HostileInput, OneLineNamesTheFaultAndNothingIsLeft) {
#ifndef _WIN32
  const std::string socket_maker =
      "/usr/bin/python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"sock.cal\")'";
#endif
  const HostileCase cases[] = {
      // The size is read column by column, every other byte skipped.
      {"a hexadecimal size", SmallPageWith(kSizeRecord, "rpelcnt: 0x40,0x30"), "", "",
       {"convert", "in.cal", "out.png"}, 1,
       "calstool: in.cal: error in record 8: rpelcnt \"0x40,0x30" + kSizeRefused + "400 x 30\n"},
      {"a height of seven digits", SmallPageWith(kSizeRecord, "rpelcnt: 000064,0000048"), "", "",
       {"convert", "in.cal", "out.pdf"}, 1,
       "calstool: in.cal: error in record 8: rpelcnt \"000064,0000048" + kSizeRefused +
           "64 x 4\n"},
      {"the comma out of its column", SmallPageWith(kSizeRecord, "rpelcnt: 0064,00048"), "", "",
       {"convert", "in.cal", "out.tif"}, 1,
       "calstool: in.cal: error in record 8: rpelcnt \"0064,00048" + kSizeRefused +
           "640 x 48\n"},
      // The turn is the digits that lead the value.
      {"a hexadecimal turn", SmallPageWith(kOrientationRecord, "rorient: 0x5A,270"), "", "",
       {"convert", "in.cal", "out.cal"}, 1,
       "calstool: in.cal: error in record 7: rorient \"0x5A,270" + kTurnRefused + "0 degrees\n"},
      {"a signed turn", SmallPageWith(kOrientationRecord, "rorient: -90,270"), "", "",
       {"convert", "in.cal", "out.pbm"}, 1,
       "calstool: in.cal: error in record 7: rorient \"-90,270" + kTurnRefused + "0 degrees\n"},
      // A fitting page is not scaled: the 1-bit page, turned in bounded
      // memory, not held whole at a byte a pixel (1.9 GB).
      {"a turned page of 44000 x 44000 that fits its box", TurnedPage(44000, 44000), "", "",
       {"convert", "--fit=50000x50000", "in.cal", "out.png"}, 0, "", {"out.png"}, true},
#ifndef _WIN32
      {"a loop of symbolic links", WhitePageCals(64, 48), "ln -s loop.cal loop.cal", "",
       {"convert", "loop.cal", "out.png"}, 1,
       "calstool: loop.cal: cannot open it: too many levels of symbolic links (ERR_OPEN, "
       "-4515)\n"},
      {"a socket", WhitePageCals(64, 48), socket_maker, "", {"info", "sock.cal"}, 1,
       "calstool: sock.cal: is a socket, not a file: calstool reads its input more than once, "
       "so save the data to a file first\n"},
      // Writes past the limit on a file's size fail with EFBIG, which has
      // no Win32 counterpart: the system's words for it are told.
      {"a scratch file over the file size limit", TurnedPage(999999, 4000), "",
       "trap '' XFSZ; ulimit -f 64;", {"convert", "--max-pixels=4000000000", "in.cal", "out.pbm"},
       1, "calstool: tmp/: cannot write the scratch file of the turn: file too large\n"},
#endif
  };
  for (const HostileCase &row : cases) {
    SCOPED_TRACE(row.label);
    TempDir dir;
    test_support::WriteBytes(dir / "in.cal", row.bytes);
    std::filesystem::create_directory(dir / "tmp");
    if (!row.prepare.empty()) {
      ASSERT_EQ(RunShell(dir.path(), row.prepare).status, 0);
    }
    std::vector<std::string> expected = FilesIn(dir.path());
    expected.insert(expected.end(), row.made.begin(), row.made.end());
    std::sort(expected.begin(), expected.end());

    auto start = std::chrono::steady_clock::now();
    calstool_test::Run run = RunLimited(dir.path(), row);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_EQ(run.err, row.line);
    // Time and memory are held to their bounds in normal builds, where the
    // sanitizers multiply neither.
#ifdef CALSTOOL_BOUND_MEMORY
    if (row.measured) {
      EXPECT_LT(took, kTimeLimit);
      int peak_kib = std::stoi(test_support::ReadBytes(dir / ".peak"));
      std::filesystem::remove(dir / ".peak");
      EXPECT_LT(peak_kib, kPeakLimitKiB);
    }
#endif
    EXPECT_EQ(FilesIn(dir.path()), expected);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
  }
}

// check calls a page whose size or turn the driver misreads damaged, the
// finding its reason, and decodes nothing; info shows the finding. Sizes
// written as padded decimal numbers in their columns, and turns as plain
// numbers, are read as before.
TEST(HostileInput, CheckFindsTheMisreadHeaderDamaged) {
  struct Form {
    int record;
    const char *text;
    const char *verdict;
    const char *reason; // the start of the first reason, or ""
  };
  const Form forms[] = {
      {kSizeRecord, "rpelcnt: 000064,000048", "ok", ""},
      {kSizeRecord, "rpelcnt:   0064,  0048", "ok", ""},
      {kSizeRecord, "rpelcnt: 64    ,48    ", "ok", ""},
      {kSizeRecord, "rpelcnt: 000064,000048 pixels", "warning",
       "record 8: text follows the page size"},
      {kSizeRecord, "rpelcnt: 0x40,0x30", "damaged", "error in record 8: rpelcnt \"0x40,0x30"},
      {kSizeRecord, "rpelcnt: 000064,0000048", "damaged", "error in record 8: rpelcnt"},
      {kSizeRecord, "rpelcnt: 000064000048", "damaged", "error in record 8: rpelcnt"},
      {kOrientationRecord, "rorient: 90,270", "ok", ""},
      {kOrientationRecord, "rorient: 0x5A,270", "damaged", "error in record 7: rorient"},
      {kOrientationRecord, "rorient: +90,270", "damaged", "error in record 7: rorient"},
      {kOrientationRecord, "rorient: 90.0,270", "damaged", "error in record 7: rorient"},
      {kOrientationRecord, "rorient: 090,27O", "damaged", "error in record 7: rorient"},
  };
  TempDir dir;
  std::vector<std::string> arguments = {"check", "--json"};
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    std::string name = "form-" + std::to_string(i) + ".cal";
    test_support::WriteBytes(dir / name, SmallPageWith(forms[i].record, forms[i].text));
    arguments.push_back(name);
  }
  calstool_test::Run run = calstool_test::RunTool(dir.path(), arguments);
  EXPECT_EQ(run.status, 1) << run.err;
  std::istringstream lines(run.out);
  for (const Form &form : forms) {
    SCOPED_TRACE(form.text);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    json result = json::parse(line);
    EXPECT_EQ(result["verdict"], form.verdict);
    if (*form.reason == '\0')
      continue;
    ASSERT_FALSE(result["reasons"].empty());
    EXPECT_EQ(result["reasons"][0]["text"].get<std::string>().rfind(form.reason, 0), 0u)
        << result["reasons"][0];
    if (std::string(form.verdict) == "damaged") {
      EXPECT_TRUE(result["width"].is_null()) << result;
      EXPECT_EQ(result["coded_bytes"], 0);
    }
  }

  calstool_test::Run info = calstool_test::RunTool(dir.path(), {"info", "form-4.cal"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("error, record 8: rpelcnt \"0x40,0x30" + kSizeRefused + "400 x 30\n"),
            std::string::npos)
      << info.out;
}

} // namespace
