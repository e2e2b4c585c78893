// The header read through the driver's streams from a mem: name, as a host
// that put a page in memory has it read; and a mirrored page copied from
// memory to memory, by way of calstool's own TIFF in memory.
#include "bitmap.h"
#include "memory_conversion.h"
#include "cals/header_reader.h"
#include "driver/driver.h"
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using calstool_test::Convert;
using calstool_test::FromMemory;

TEST(HeaderMem, ReadFromAMemName) {
  std::string sample =
      test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  ASSERT_EQ(ZidedorPut("mem:plan.cal", sample.data(), static_cast<int32_t>(sample.size())), 0);
  calstool::CalsHeader header =
      calstool::ReadCalsHeader(calstool::Driver::Get(), "mem:plan.cal");
  ASSERT_EQ(header.records.size(), 16u);
  EXPECT_EQ(header.records[8].value, "001200,000800");
  EXPECT_EQ(header.density, 200);

  // "000,090": the rows follow upwards, so the page is upside down. The
  // copy stores it the driver's way, half turned and unmirrored.
  std::string flipped = sample;
  flipped.replace(7 * 128, 16, "rorient: 000,090");
  ASSERT_EQ(ZidedorPut("mem:flipped.cal", flipped.data(), static_cast<int32_t>(flipped.size())),
            0);
  test_support::TempDir dir;
  Convert("mem:flipped.cal", "mem:copy.cal");
  EXPECT_EQ(FromMemory("mem:copy.cal").substr(7 * 128, 16), "rorient: 180,270");
  Convert("mem:plan.cal", (dir / "plan.pbm").string());
  Convert("mem:flipped.cal", (dir / "flipped.pbm").string());
  Convert("mem:copy.cal", (dir / "copy.pbm").string());
  calstool_test::Bitmap stored = calstool_test::ReadNetpbm(dir / "plan.pbm");
  calstool_test::Bitmap upright = stored;
  std::size_t row = stored.width;
  for (uint32_t y = 0; y < stored.height; ++y)
    std::copy_n(stored.pixels.begin() + (stored.height - 1 - y) * row, row,
                upright.pixels.begin() + y * row);
  EXPECT_EQ(calstool_test::ReadNetpbm(dir / "flipped.pbm"), upright);
  EXPECT_EQ(calstool_test::ReadNetpbm(dir / "copy.pbm"), upright);
}

} // namespace
