// A tag library built without GetFormatNameProcExW: the UTF-16 format name
// is unsupported, every time it is asked for, while the rest works.
#include "variant_support.h"

#include "ruzivoz/ruzivoz.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Guards the other tests: with a tag library loaded from elsewhere, their results would say
// nothing about this variant.
TEST(FormatNameWMissing, TheLoadedTagLibraryIsTheOneBesideThisProgram) {
  EXPECT_EQ(variant_test::TagLibraryDirectory(), variant_test::ProgramDirectory());
}

TEST(FormatNameWMissing, TheUtf16NameIsUnsupported) {
  auto wide = std::make_unique<FormatInfoW>();
  const intptr_t record = reinterpret_cast<intptr_t>(wide.get());
  EXPECT_EQ(RuzIvozGetFormatNameW(0, 0, 0, record, sizeof(FormatInfoW)), ERR_UNSUPPORTED);
  // Asked again, so that a lookup that failed once is not taken for a found function the second
  // time.
  EXPECT_EQ(RuzIvozGetFormatNameW(0, 0, 0, record, sizeof(FormatInfoW)), ERR_UNSUPPORTED);
  auto narrow = std::make_unique<FormatInfoA>();
  // The narrow name still works, which ties the failure to the one function that is absent.
  EXPECT_EQ(RuzIvozGetFormatName(0, 0, 0, reinterpret_cast<intptr_t>(narrow.get()),
                                 sizeof(FormatInfoA)),
            0);
  EXPECT_STREQ(narrow->display_name, "CALS Files (*.CAL)");
}

TEST(FormatNameWMissing, TheDriverModuleReportsTheSame) {
  variant_test::DriverModule driver;
  ASSERT_TRUE(driver.loaded());
  // The module must also come from this directory, or the check would exercise a different build.
  EXPECT_EQ(driver.directory(), variant_test::ProgramDirectory());
  auto wide = std::make_unique<FormatInfoW>();
  EXPECT_EQ(driver.table().GetFormatNameW(0, 0, 0, reinterpret_cast<intptr_t>(wide.get()),
                                          sizeof(FormatInfoW)),
            ERR_UNSUPPORTED);
}

} // namespace
