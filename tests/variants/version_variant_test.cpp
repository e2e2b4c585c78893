// One tag library version per program. The build says what this one must
// do: RUZ_EXPECTED_PHRASE is the phrase of the warning, or empty when the
// driver goes on silently. Each test runs in a process of its own, so each
// meets the version check first.
#include "message_box_spy.h"
#include "variant_support.h"
#include "version_warning.h"

#include "ruzivoz/ruzivoz.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// The build passes the phrase in as a string macro, so the same source serves each variant
// program.
const std::string kPhrase = RUZ_EXPECTED_PHRASE;
// Picks between the two sets of expected results below. A warning program expects a format count
// of 0 and ERR_OLD_LIBRARY, a silent one expects a count of 1 and a code of 0.
const bool kWarns = !kPhrase.empty();

TEST(TagLibraryVersion, TheLoadedTagLibraryIsTheOneBesideThisProgram) {
  EXPECT_EQ(variant_test::TagLibraryDirectory(), variant_test::ProgramDirectory());
}

TEST(TagLibraryVersion, EveryFormatQueryChecks) {
  // Starts at -1, which neither outcome produces, so the check on it also proves that the query
  // wrote to it.
  int16_t count = -1;
  EXPECT_EQ(RuzIvozGetFormatCount(FORMAT_ACCESS_ANY, 0, &count), kWarns ? 0 : 1);
  EXPECT_EQ(count, kWarns ? 0 : 1);
  auto info = std::make_unique<FormatInfoA>();
  EXPECT_EQ(RuzIvozGetFormatName(0, 0, 0, reinterpret_cast<intptr_t>(info.get()),
                                 sizeof(FormatInfoA)),
            kWarns ? ERR_OLD_LIBRARY : 0);
  auto wide = std::make_unique<FormatInfoW>();
  EXPECT_EQ(RuzIvozGetFormatNameW(0, 0, 0, reinterpret_cast<intptr_t>(wide.get()),
                                  sizeof(FormatInfoW)),
            kWarns ? ERR_OLD_LIBRARY : 0);
}

TEST(TagLibraryVersion, EachFailingQueryShowsTheWarning) {
  // Without a way to read the box texts the spy would have nothing to compare, so the test is
  // skipped rather than failed.
  if (const char *why = test_support::BoxTextsUnobservable())
    GTEST_SKIP() << why;
  // The spy has to exist before the first query, since that query may already show a box.
  test_support::MessageBoxSpy spy;
  int16_t count = 0;
  RuzIvozGetFormatCount(0, 0, &count);
  RuzIvozGetFormatName(0, 0, 0, 0, 0);
  const auto boxes = spy.boxes();
  // Two failing queries must give two boxes: the warning is repeated per query, not shown once per
  // process. The assert stops the test before the loop if the number is off.
  ASSERT_EQ(boxes.size(), kWarns ? 2u : 0u);
  for (const test_support::ShownBox &box : boxes) {
    EXPECT_EQ(box.text, test_support::EnglishVersionWarning(kPhrase));
    EXPECT_EQ(box.caption, test_support::kWarningCaption);
    EXPECT_EQ(box.type, MB_ICONEXCLAMATION | MB_OK);
  }
}

TEST(TagLibraryVersion, TwoThreadsCheckingFirstAgree) {
  // Each thread writes only its own slot of both arrays, and the slots are read after both joins,
  // so the test itself needs no lock.
  int32_t results[2] = {-1, -1};
  int16_t counts[2] = {-1, -1};
  std::thread first([&] { results[0] = RuzIvozGetFormatCount(0, 0, &counts[0]); });
  std::thread second([&] { results[1] = RuzIvozGetFormatCount(0, 0, &counts[1]); });
  first.join();
  second.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i], kWarns ? 0 : 1);
    EXPECT_EQ(counts[i], kWarns ? 0 : 1);
  }
}

TEST(TagLibraryVersion, TheDriverModuleDecidesTheSame) {
  variant_test::DriverModule driver;
  // Must stop here on failure: the table is filled only by a successful load, and the calls below
  // go through its function pointers.
  ASSERT_TRUE(driver.loaded());
  // Rules out a module of the same name picked up from another directory, whose answers would say
  // nothing about this variant.
  EXPECT_EQ(driver.directory(), variant_test::ProgramDirectory());
  int16_t count = -1;
  EXPECT_EQ(driver.table().GetFormatCount(0, 0, &count), kWarns ? 0 : 1);
  EXPECT_EQ(count, kWarns ? 0 : 1);
  auto info = std::make_unique<FormatInfoA>();
  EXPECT_EQ(driver.table().GetFormatName(0, 0, 0, reinterpret_cast<intptr_t>(info.get()),
                                         sizeof(FormatInfoA)),
            kWarns ? ERR_OLD_LIBRARY : 0);
}

} // namespace
