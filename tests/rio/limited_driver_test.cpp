// Stream drivers with empty slots, or whose open and create fail.
#include "builtin_streams.h"
#include "fixture_access.h"
#include "ruzivoz/errors.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include "handle_table.h"
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#if defined(FIXTURE_NO_CLOSE)
TEST(LimitedDriver, EmptySlotsAnswerUnsupportedAndTheStreamStays) {
  int32_t handle = StreamOpen(WSTR("mem:kept"), 0, 0, nullptr, 2);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(StreamClose(handle), ERR_UNSUPPORTED);
  char buffer[2];
  EXPECT_EQ(StreamRead(handle, buffer, 2), 2) << "the handle is still valid";
  EXPECT_EQ(StreamClose(handle), ERR_UNSUPPORTED);
  EXPECT_EQ(StreamRemove(WSTR("mem:kept"), 0), ERR_UNSUPPORTED);
#if defined(__SANITIZE_ADDRESS__)
  // A stream its driver cannot close is kept for good, by design.
  __lsan_ignore_object(LookupStream(handle));
#endif
}
#endif

#if defined(FIXTURE_OPEN_RETURNS_ZERO)
TEST(LimitedDriver, OpenAndCreateReturningZeroFail) {
  EXPECT_EQ(StreamOpen(WSTR("mem:none"), 0, 0, nullptr, 0), ERR_OPEN);
  EXPECT_EQ(rio_test::LastCall(), "open wide:mem:none");
  SetLastError(0);
  EXPECT_EQ(StreamCreate(WSTR("mem:none"), 0, 0, nullptr, 0), ERR_CREATE);
  EXPECT_EQ(rio_test::LastCall(), "create wide:mem:none");
}
#endif

} // namespace
