// Name conversions between UTF-16 and the ANSI code page.
#include "textconv.h"

#include <gtest/gtest.h>

namespace {

TEST(NameConversion, RoundTripsTextsAndTreatsNullAsNull) {
  const WString wide = WSTR("C:/scans/\u00e9t\u00e9.cal");
  char *ansi = WideToAnsi(wide.c_str());
  ASSERT_NE(ansi, nullptr);
  WCHAR *back = AnsiToWide(ansi);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(WString(back), wide);
  EXPECT_EQ(FreeConverted(ansi), 0);
  EXPECT_EQ(FreeConverted(back), 0);

  EXPECT_EQ(WideToAnsi(nullptr), nullptr);
  EXPECT_EQ(AnsiToWide(nullptr), nullptr);
  EXPECT_EQ(ToWideString(""), WString());
}

TEST(NameConversion, StringObjectsStopAtTheFirstNul) {
  std::string with_nul("scan.cal\0tail", 13);
  EXPECT_EQ(ToWideString(with_nul), WString(WSTR("scan.cal")));
  WString wide_with_nul(WSTR("page\0rest"), 9);
  EXPECT_EQ(ToAnsiString(wide_with_nul), "page");
}

} // namespace
