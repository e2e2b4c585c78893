// mem: names, which the driver routes to the memory stream driver: a host
// that put a page in memory converts it with calstool's own functions, and
// takes CALS output back from memory.
#include "bitmap.h"
#include "command_line.h"
#include "convert.h"
#include "tool_error.h"
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using calstool::CommandLine;

void Convert(const std::string &in, const std::string &out) {
  CommandLine line;
  line.command = CommandLine::Command::Convert;
  line.files = {in, out};
  calstool::RunConvert(line);
}

std::string FromMemory(const char *name) {
  int32_t size = 0;
  if (ZidedorSize(name, &size) < 0)
    return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ZidedorGet(name, bytes.data(), size);
  return bytes;
}

TEST(MemNames, ConvertFromAndToMemory) {
  test_support::TempDir dir;
  std::string sample =
      test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  ASSERT_EQ(ZidedorPut("mem:plan.cal", sample.data(), static_cast<int32_t>(sample.size())), 0);

  Convert("mem:plan.cal", (dir / "plan.pbm").string());
  calstool_test::Bitmap page = calstool_test::ReadNetpbm(dir / "plan.pbm");
  EXPECT_EQ(page.width, 1200u);
  EXPECT_EQ(page.height, 800u);

  Convert("mem:plan.cal", "mem:copy.cal");
  std::string copy = FromMemory("mem:copy.cal");
  ASSERT_GT(copy.size(), 2048u);
  EXPECT_EQ(copy.substr(2048), sample.substr(2048));

  std::string pbm = test_support::ReadBytes(dir / "plan.pbm");
  ASSERT_EQ(ZidedorPut("mem:plan.pbm", pbm.data(), static_cast<int32_t>(pbm.size())), 0);
  Convert("mem:plan.pbm", "mem:again.cal");
  Convert("mem:again.cal", (dir / "again.pbm").string());
  EXPECT_EQ(calstool_test::ReadNetpbm(dir / "again.pbm"), page);
}

TEST(MemNames, AMissingNameAndAnImageOutputAreErrors) {
  test_support::TempDir dir;
  try {
    Convert("mem:nothing.cal", (dir / "out.png").string());
    FAIL() << "a missing mem: name converted";
  } catch (const calstool::ToolError &failure) {
    EXPECT_EQ(failure.subject(), "mem:nothing.cal");
    EXPECT_LT(failure.code(), 0);
  }
  std::string sample =
      test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  ZidedorPut("mem:plan.cal", sample.data(), static_cast<int32_t>(sample.size()));
  EXPECT_THROW(Convert("mem:plan.cal", "mem:plan.png"), calstool::ToolError);
}

} // namespace
