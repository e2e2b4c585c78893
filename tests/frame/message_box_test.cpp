// The POSIX message box: no display, so it writes its texts to standard
// error and returns at once; an observer sees every call.
#include "message_box_spy.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxTest, WritesToStandardErrorAndReturnsAtOnce) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "The text.", "The caption", MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[The caption]\nThe text.\n");
}

TEST(MessageBoxTest, AnObserverSeesEachCallUntilRemoved) {
  {
    test_support::MessageBoxSpy spy;
    MessageBoxA(nullptr, "first", "one", MB_OK);
    MessageBoxA(nullptr, nullptr, nullptr, MB_ICONEXCLAMATION);
    const auto boxes = spy.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "first");
    EXPECT_EQ(boxes[0].caption, "one");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].type, MB_ICONEXCLAMATION);
  }
  EXPECT_EQ(MessageBoxA(nullptr, "nobody watches", "none", MB_OK), IDOK);
}

} // namespace
