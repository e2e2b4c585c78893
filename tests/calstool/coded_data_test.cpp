// CALS pages whose coded data cannot be had: a header with nothing after
// it, and a file larger than the driver's streams reach. Each gives one
// line that says so and exit status 1, to every output format, and leaves
// no output behind.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using calstool_test::RunTool;

std::string SampleHeader() {
  return test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/drawing-a4-300dpi.cal")
      .substr(0, 2048);
}

// No reader takes an image without data: a TIFF without StripOffsets, a
// CALS file of a header alone, a page of guessed rows.
TEST(CodedData, AHeaderAloneIsAnErrorToEveryFormat) {
  test_support::TempDir dir;
  test_support::WriteBytes(dir / "in.cal", SampleHeader());
  for (const char *out : {"out.tif", "out.cal", "out.png", "out.pbm"}) {
    calstool_test::Run run = RunTool(dir.path(), {"convert", "in.cal", out});
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_EQ(run.err, "calstool: in.cal: the page holds no coded data\n") << out;
    EXPECT_EQ(calstool_test::FilesIn(dir.path()), std::vector<std::string>{"in.cal"}) << out;
  }
}

// The driver's offsets are 32-bit: a larger file is named as such, not as
// a file that is not CALS. The file is sparse: it takes no room on disk.
TEST(CodedData, AFilePastTheDriversReachSaysSo) {
  test_support::TempDir dir;
  test_support::WriteBytes(dir / "in.cal", SampleHeader());
  std::filesystem::resize_file(dir / "in.cal", uint64_t{3} << 30);
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{"info", "in.cal"}, {"convert", "in.cal", "out.png"}}) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    EXPECT_EQ(run.status, 1) << arguments[0];
    EXPECT_EQ(run.err, "calstool: in.cal: the file is 3221225472 bytes, past the 2 GiB "
                       "(2147483647 bytes) that the driver's 32-bit offsets reach\n");
    EXPECT_EQ(calstool_test::FilesIn(dir.path()), std::vector<std::string>{"in.cal"});
  }
}

} // namespace
