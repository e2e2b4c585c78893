// mem: names, which the driver routes to the memory stream driver: a host
// that put a page in memory converts it with calstool's own functions, and
// takes CALS output back from memory.
#include "bitmap.h"
#include "memory_conversion.h"
#include "driver/tool_error.h"
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using calstool_test::Convert;
using calstool_test::FromMemory;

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

// Every output format goes to memory as well, and comes back unchanged.
TEST(MemNames, ImageOutputsRoundTripThroughMemory) {
  test_support::TempDir dir;
  std::string sample =
      test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  ASSERT_EQ(ZidedorPut("mem:source.cal", sample.data(), static_cast<int32_t>(sample.size())), 0);
  Convert("mem:source.cal", (dir / "expected.pbm").string());
  calstool_test::Bitmap expected = calstool_test::ReadNetpbm(dir / "expected.pbm");

  for (const char *ending : {"png", "pbm", "tif"}) {
    SCOPED_TRACE(ending);
    std::string image = std::string("mem:image.") + ending;
    std::string back = std::string("mem:back-") + ending + ".cal";
    Convert("mem:source.cal", image);
    EXPECT_FALSE(FromMemory(image.c_str()).empty());
    Convert(image, back);
    Convert(back, (dir / (std::string("back-") + ending + ".pbm")).string());
    EXPECT_EQ(calstool_test::ReadNetpbm(dir / (std::string("back-") + ending + ".pbm")), expected);
  }
  // The TIFF holds the coded bytes as they are, so they come back whole.
  EXPECT_EQ(FromMemory("mem:back-tif.cal").substr(2048), sample.substr(2048));
}

TEST(MemNames, FailuresLeaveNoMemoryOutput) {
  test_support::TempDir dir;
  try {
    Convert("mem:nothing.cal", "mem:nothing.png");
    FAIL() << "a missing mem: name converted";
  } catch (const calstool::ToolError &failure) {
    EXPECT_EQ(failure.subject(), "mem:nothing.cal");
    EXPECT_LT(failure.code(), 0);
  }
  // Coded data cut short fails while the output is being written.
  std::string sample =
      test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  std::string cut = sample.substr(0, 2048 + (sample.size() - 2048) / 2);
  ASSERT_EQ(ZidedorPut("mem:cut.cal", cut.data(), static_cast<int32_t>(cut.size())), 0);
  for (const char *out : {"mem:cut.png", "mem:cut.pbm"}) {
    EXPECT_THROW(Convert("mem:cut.cal", out), calstool::ToolError) << out;
    int32_t size = 0;
    EXPECT_LT(ZidedorSize(out, &size), 0) << out << " was left behind";
  }
}

} // namespace
