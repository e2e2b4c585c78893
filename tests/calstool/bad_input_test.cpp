// Bad inputs and impossible outputs: each gives one clear line on standard
// error and a nonzero exit status, never a crash, and leaves no output file
// behind (nor harms one that was there).
#include "tool_run.h"
#include "white_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using calstool_test::RunTool;

// Runs the command-line tool on bad input and checks its exit status, its error text and the files
// left in the directory. Most inputs are cut or altered copies of the sample drawing returned
// here; others are a few bytes written in place. A table pairs each input with its arguments and
// expected message, and one test runs every entry in a fresh directory. Separate tests cover
// existing output files, the largest side, several inputs at once and usage errors. Status 1
// stands for a file that cannot be handled, 2 for arguments that cannot.
std::string Sample() {
  return test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/drawing-a4-300dpi.cal");
}

struct BadCase {
  const char *label;
  // Gets the empty directory of the case and may leave it empty, as the missing-file cases do.
  // File names in the arguments are relative to that directory.
  std::function<void(const std::filesystem::path &)> make; // writes the input
  std::vector<std::string> arguments;
  int status;
  const char *says; // the whole line after "calstool: ", or a part of it
};

void Write(const std::filesystem::path &path, const std::string &bytes) {
  test_support::WriteBytes(path, bytes);
}

// An error line with an empty "()", or with one phrase twice in a row
// ("writing failed: writing failed").
bool SaysSomethingTwiceOrNothing(const std::string &line) {
  if (line.find("()") != std::string::npos)
    return true;
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    std::size_t colon = line.find(": ", start);
    parts.push_back(line.substr(start, colon - start));
    if (colon == std::string::npos)
      break;
    start = colon + 2;
  }
  // Compares by prefix, not for equality, since the later phrase may carry more text or the line's
  // newline: "writing failed" also matches "writing failed (disk full)". An empty part is a prefix
  // of anything, so a message with nothing between two colons is caught as well.
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (parts[i].rfind(parts[i - 1], 0) == 0)
      return true;
  return false;
}

// Entries end with the expected status and text. A text that ends in a newline pins the message to
// its end; the others stop where the wording varies, such as a row number or a library's own
// message. The size in the 2 GiB entry can be worked out: 999999 pixels take 125000 bytes a row,
// times 17200 rows is 2150000000, plus 16 bytes for the header "P4", width and height with their
// separators.
const std::vector<BadCase> &Cases() {
  static const std::vector<BadCase> cases = {
      {"missing file",
       [](const auto &) {},
       {"convert", "missing.cal", "out.png"},
       1,
       "missing.cal: no such file (ERR_OPEN, -4515)\n"},
      {"not a CALS file",
       [](const auto &d) { Write(d / "in.cal", "GIF89a, not CALS at all"); },
       {"convert", "in.cal", "out.png"},
       1,
       "in.cal: not a CALS file (ERR_BAD_FILE, -4453)\n"},
      {"empty file",
       [](const auto &d) { Write(d / "in.cal", ""); },
       {"info", "in.cal"},
       1,
       "in.cal: not a CALS file (ERR_BAD_FILE, -4453)\n"},
      {"truncated header",
       [](const auto &d) { Write(d / "in.cal", Sample().substr(0, 1000)); },
       {"convert", "in.cal", "out.pbm"},
       1,
       "in.cal: not a valid CALS header (cut short, or without a usable size or raster type) "
       "(ERR_BAD_FILE, -4453)\n"},
      {"zero width",
       [](const auto &d) {
         std::string cals = Sample();
         // Header records are 128 bytes long, so the ninth starts at 8 * 128 = 1024. Its label
         // takes 9 bytes and the six digits of the width follow. The height stays valid, so the
         // zero width alone must cause the refusal.
         cals.replace(1024 + 9, 6, "000000");
         Write(d / "in.cal", cals);
       },
       {"convert", "in.cal", "out.tif"},
       1,
       "in.cal: not a valid CALS header (cut short, or without a usable size or raster type) "
       "(ERR_BAD_FILE, -4453)\n"},
      {"truncated data",
       [](const auto &d) {
         std::string cals = Sample();
         // Keeps the whole header and the first half of the coded data, so the fault shows up
         // during decoding and not when the header is read.
         Write(d / "in.cal", cals.substr(0, 2048 + (cals.size() - 2048) / 2));
       },
       {"convert", "in.cal", "out.png"},
       1,
       "in.cal: the coded data is damaged or cut short at row "},
      {"garbage data",
       [](const auto &d) {
         std::string cals = Sample().substr(0, 2048);
         // A fixed formula keeps the bytes the same in every run: 7, 138, then 269 cut to 13. As
         // 131 is odd, all 256 byte values occur before the sequence repeats.
         for (int i = 0; i < 3000; ++i)
           cals += static_cast<char>(i * 131 + 7);
         Write(d / "in.cal", cals);
       },
       {"convert", "in.cal", "out.pbm"},
       1,
       "in.cal: the coded data is damaged or cut short at row "},
      {"unknown output ending",
       [](const auto &d) { Write(d / "in.cal", Sample()); },
       {"convert", "in.cal", "out.xyz"},
       2,
       "cannot tell the format of 'out.xyz' from its ending '.xyz' "},
      {"unknown input ending",
       [](const auto &d) { Write(d / "in.gif", "GIF89a"); },
       {"convert", "in.gif", "out.cal"},
       2,
       "cannot tell the format of 'in.gif'"},
      {"neither side CALS",
       [](const auto &d) { Write(d / "in.png", "x"); },
       {"convert", "in.png", "out.pbm"},
       2,
       "cannot convert PNG to PBM: one of IN and OUT must be a CALS file "},
      {"damaged PNG",
       [](const auto &d) { Write(d / "in.png", "\x89PNG\r\n\x1a\n garbage"); },
       {"convert", "in.png", "out.cal"},
       1,
       "in.png: not a readable PNG file ("},
      {"truncated PBM",
       [](const auto &d) { Write(d / "in.pbm", "P4\n100 100\n\x01\x02\x03"); },
       {"convert", "in.pbm", "out.cal"},
       1,
       "in.pbm: the PBM data ends at row 1 of 100\n"},
      {"PBM with zero height",
       [](const auto &d) { Write(d / "in.pbm", "P4\n100 0\n"); },
       {"convert", "in.pbm", "out.cal"},
       1,
       "in.pbm: the PBM header gives a width or height of 0\n"},
      {"colour TIFF",
       [](const auto &d) { calstool_test::RunShell(d, "convert -size 8x8 xc:red in.tif"); },
       {"convert", "in.tif", "out.cal"},
       1,
       "in.tif: not a bilevel or grey TIFF"},
      {"not a TIFF",
       [](const auto &d) { Write(d / "in.tif", "II*\0garbage"); },
       {"convert", "in.tif", "out.cal"},
       1,
       "in.tif: not a readable TIFF file ("},
      {"output in a missing directory",
       [](const auto &d) { Write(d / "in.cal", Sample()); },
       {"convert", "in.cal", "no/such/dir/out.cal"},
       1,
       "no/such/dir/out.cal: cannot create it: "},
      {"name with control characters",
       [](const auto &) {},
       {"convert", "esc\x1B[31m\rgone.cal", "out.png"},
       1,
       "esc\\x1B[31m\\x0Dgone.cal: no such file (ERR_OPEN, -4515)\n"},
      {"PBM output past 2 GiB",
       [](const auto &d) { Write(d / "white.cal", calstool_test::WhitePageCals(999999, 17200)); },
       {"convert", "--max-pixels=20000000000", "white.cal", "out.pbm"},
       1,
       "out.pbm: the output would be 2150000016 bytes, more than the 2 GiB (2147483647 bytes) "
       "that calstool can write to one file\n"},
#ifndef _WIN32
      {"name that is not UTF-8",
       [](const auto &) {},
       {"info", "gone\xFF.cal"},
       1,
       "gone\\xFF.cal: no such file (ERR_OPEN, -4515)\n"},
      {"pipe as input",
       [](const auto &d) { ASSERT_EQ(::mkfifo((d / "in.cal").c_str(), 0600), 0); },
       {"convert", "in.cal", "out.png"},
       1,
       "in.cal: is a pipe, not a file: calstool reads its input more than once, so save the "
       "data to a file first\n"},
      {"file:// name of another host",
       [](const auto &) {},
       {"info", "file://server/share/in.cal"},
       1,
       "file://server/share/in.cal: names the host 'server': a file:// name is local only as "
       "file:///path or file://localhost/path\n"},
#endif
      {"PBM wider than a CALS header holds",
       [](const auto &d) { Write(d / "in.pbm", "P4\n1000000 1\n"); },
       {"convert", "in.pbm", "out.cal"},
       1,
       "in.pbm: the PBM width is larger than 999999\n"},
  };
  return cases;
}

TEST(BadInput, OneLineANonzeroStatusAndNoOutput) {
  for (const BadCase &c : Cases()) {
    SCOPED_TRACE(c.label);
    test_support::TempDir dir;
    c.make(dir.path());
    // Taken after the input is written and before the tool runs. Comparing with it afterwards
    // reveals an output file or a temporary one, and also an input that has disappeared.
    std::vector<std::string> before = calstool_test::FilesIn(dir.path());
    calstool_test::Run run = RunTool(dir.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    // Has to stop the test on failure, because back() on an empty string in the next check is
    // undefined.
    ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_EQ(run.err.rfind("calstool: ", 0), 0u) << run.err;
    // Searches for the text instead of comparing the whole line, as some entries hold just a part
    // of the message.
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(SaysSomethingTwiceOrNothing(run.err)) << run.err;
    EXPECT_EQ(calstool_test::FilesIn(dir.path()), before) << "something was left behind";
  }
}

TEST(BadInput, AFailedConversionKeepsTheFileThatWasThere) {
  test_support::TempDir dir;
  std::string cals = Sample();
  // The header is whole and 100 bytes of data follow, so the tool gets as far as decoding before
  // it fails. The PBM file likewise has a valid header but 1 byte of the 1300 its 100 rows need.
  test_support::WriteBytes(dir / "cut.cal", cals.substr(0, 2048 + 100));
  test_support::WriteBytes(dir / "cut.pbm", "P4\n100 100\n\x01");
  for (auto [in, out] :
       {std::pair{"cut.cal", "out.png"}, {"cut.cal", "out.pbm"}, {"cut.pbm", "out.cal"}}) {
    // Written anew for each pair, so PNG, PBM and CALS output each have an older file to lose.
    test_support::WriteBytes(dir / out, "precious");
    calstool_test::Run run = RunTool(dir.path(), {"convert", in, out});
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_EQ(test_support::ReadBytes(dir / out), "precious") << out;
  }
  // The two inputs and the three older outputs, in name order; a leftover temporary file would
  // lengthen the list.
  EXPECT_EQ(calstool_test::FilesIn(dir.path()),
            (std::vector<std::string>{"cut.cal", "cut.pbm", "out.cal", "out.pbm", "out.png"}));
}

TEST(BadInput, TheLargestSideAHeaderHoldsStillConverts) {
  test_support::TempDir dir;
  // A row is padded to whole bytes: 999999 / 8 rounds up to 125000. The width is the largest that
  // six header digits can hold.
  test_support::WriteBytes(dir / "wide.pbm", "P4\n999999 1\n" + std::string(125000, '\0'));
  calstool_test::Run run = RunTool(dir.path(), {"convert", "wide.pbm", "--rotate=90", "out.cal"});
  // Turned, the page is 1 pixel wide and 999999 high: that fits.
  EXPECT_EQ(run.status, 0) << run.err;
  // Reads the new file back through the tool, so the sides are those stored in its header, not
  // those the conversion was asked for.
  calstool_test::Run info = RunTool(dir.path(), {"info", "--json", "out.cal"});
  EXPECT_NE(info.out.find("\"width\": 1, \"height\": 999999"), std::string::npos) << info.out;
}

TEST(BadInput, InfoGoesOnAfterAFileThatFails) {
  test_support::TempDir dir;
  test_support::WriteBytes(dir / "good.cal", Sample());
  // The missing file comes first on purpose: the good one must still be reported, while the status
  // stays 1 for the failure before it.
  calstool_test::Run run = RunTool(dir.path(), {"info", "--json", "missing.cal", "good.cal"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "calstool: missing.cal: no such file (ERR_OPEN, -4515)\n");
  EXPECT_NE(run.out.find("\"file\": \"good.cal\""), std::string::npos) << run.out;
}

TEST(BadInput, UsageErrorsPointToTheHelp) {
  test_support::TempDir dir;
  // No arguments, a conversion without an output name, and an unknown option. None of the named
  // files exists, yet the status is 2 and not the 1 of a missing file, so the arguments are judged
  // before a file is opened.
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{}, {"convert", "only.cal"}, {"info", "--frobnicate", "a.cal"}}) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("(see 'calstool --help')"), std::string::npos) << run.err;
  }
}

} // namespace
