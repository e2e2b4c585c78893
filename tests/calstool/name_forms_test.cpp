// Names in the forms a user gives them: file:// URLs with escapes, POSIX
// names that are not UTF-8, and /dev/stdin.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using calstool_test::FilesIn;
using calstool_test::RunTool;

// Runs the tool as a user would, on one sample drawing stored under awkward names, and checks its
// exit status, its messages and the files left in the directory. Each test writes the sample into
// a fresh temporary directory and passes the name as a URL, as raw bytes, at full length or as
// standard input. The sample's size, 2480 by 3508 pixels, shows that the right file was read.
std::string Sample() {
  return test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/drawing-a4-300dpi.cal");
}

// A file:// URL of a path, with its spaces escaped.
std::string FileUrl(const std::filesystem::path &path) {
  std::string url = "file://";
#ifdef _WIN32
  url += "/";
#endif
  // Spaces alone are escaped, so a path that held a percent sign followed by two hex digits would
  // not come back as itself.
  for (char c : path.generic_string())
    url += c == ' ' ? std::string("%20") : std::string(1, c);
  return url;
}

TEST(NameForms, FileUrlsNameTheirDecodedPath) {
  test_support::TempDir dir;
  test_support::WriteBytes(dir / "a drawing.cal", Sample());
  std::string in = FileUrl(dir / "a drawing.cal");
  std::string out = FileUrl(dir / "the copy.pbm");
  calstool_test::Run run = RunTool(dir.path(), {"convert", in, out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"a drawing.cal", "the copy.pbm"}));
  // The first 13 bytes are the whole PBM header: 3 for the P4 line and 10 for the line with the
  // size.
  EXPECT_EQ(test_support::ReadBytes(dir / "the copy.pbm").substr(0, 13), "P4\n2480 3508\n");

#ifndef _WIN32
  // The %20 is typed into the name here, as FileUrl writes no host. The file it must reach is the
  // one with a real space.
  std::string localhost = "file://localhost" + (dir / "a%20drawing.cal").string();
  calstool_test::Run info = RunTool(dir.path(), {"info", "--json", localhost});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"width\": 2480"), std::string::npos) << info.out;
#endif
}

#ifndef _WIN32
// The byte E9 followed by a plain letter is no valid UTF-8 sequence, and FE and FF occur in no
// UTF-8 text, so a conversion to Unicode on the way would lose or refuse these names.
TEST(NameForms, PosixNamesThatAreNotUtf8AreReadAndWritten) {
  test_support::TempDir dir;
  std::filesystem::path latin1 = dir.path() / "r\xE9sum\xE9";
  std::filesystem::create_directory(latin1);
  test_support::WriteBytes(latin1 / "plan\xFF.cal", Sample());
  std::string in = "r\xE9sum\xE9/plan\xFF.cal";
  // The order matters: the third conversion reads the PNG that the first one wrote. The first
  // entry spells out std::pair to give the list its element type, to which the other two convert.
  for (auto [from, to] : {std::pair{in, std::string("r\xE9sum\xE9/out\xFE.png")},
                          {in, "r\xE9sum\xE9/copy\xFE.cal"},
                          {"r\xE9sum\xE9/out\xFE.png", "r\xE9sum\xE9/back\xFE.cal"}}) {
    calstool_test::Run run = RunTool(dir.path(), {"convert", from, to});
    EXPECT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(FilesIn(latin1), (std::vector<std::string>{"back\xFE.cal", "copy\xFE.cal",
                                                       "out\xFE.png", "plan\xFF.cal"}));
  calstool_test::Run info = RunTool(dir.path(), {"info", "--json", "r\xE9sum\xE9/copy\xFE.cal"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"width\": 2480, \"height\": 3508"), std::string::npos) << info.out;
}

TEST(NameForms, TheLongestNameStillHasRoomForItsTemporaryFile) {
  test_support::TempDir dir;
  test_support::WriteBytes(dir / "in.cal", Sample());
  // 251 letters and the 4 bytes of .png make 255, so a temporary name formed by adding an ending
  // to this one would be too long to create.
  std::string longest = std::string(251, 'a') + ".png"; // NAME_MAX bytes
  calstool_test::Run run = RunTool(dir.path(), {"convert", "in.cal", longest});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{longest, "in.cal"}));
}

TEST(NameForms, StandardInputIsReadWhenItIsAFileAndRefusedWhenItIsAPipe) {
  test_support::TempDir dir;
  test_support::WriteBytes(dir / "in.cal", Sample());
  std::string tool = calstool_test::Quote(CALSTOOL_PATH);
  // The redirection makes standard input the file itself, which can be read again from its start,
  // unlike the pipe below.
  calstool_test::Run file = calstool_test::RunShell(dir.path(), tool + " info /dev/stdin < in.cal");
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_NE(file.out.find("width:       2480 pixels"), std::string::npos) << file.out;

  calstool_test::Run pipe =
      calstool_test::RunShell(dir.path(), "cat in.cal | " + tool + " info /dev/stdin");
  // A pipeline's status is that of its last command, so this is calstool's own status and not that
  // of cat.
  EXPECT_EQ(pipe.status, 1);
  EXPECT_EQ(pipe.err, "calstool: /dev/stdin: is a pipe, not a file: calstool reads its input "
                      "more than once, so save the data to a file first\n");
}
#endif

} // namespace
