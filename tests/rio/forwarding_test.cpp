// A usable stream driver: names with its prefix reach it whole, in the
// width its table asks for, with every other argument and every result
// unchanged. Built twice: a version-3 table (ANSI names) and a version-4
// one (UTF-16 names) that is offered under the other export name.
#include "builtin_streams.h"
#include "fixture_access.h"
#include "rio_route.h"
#include "ruzivoz/errors.h"

#include <gtest/gtest.h>

namespace {

#if FIXTURE_TABLE_VERSION == 4
const std::string kWidth = "wide:";
#else
const std::string kWidth = "ansi:";
#endif

TEST(Forwarding, EveryCallReachesTheDriverAndResultsComeBackUnchanged) {
  static const WCHAR base[] = WSTR("http://base.invalid/");
  int32_t handle = StreamOpen(WSTR("mem:scan/one.cal"), 0xC0000, 0x5A454C56, base, 0x10072);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(rio_test::LastCall(), "open " + kWidth + "mem:scan/one.cal");
  EXPECT_EQ(rio_test::LastBaseUrl(), static_cast<const void *>(base));
  rio_test::Arguments args = rio_test::LastArguments();
  EXPECT_EQ(args.format, 0xC0000);
  EXPECT_EQ(args.open_param, 0x5A454C56);
  EXPECT_EQ(args.flags, 0x10072) << "the flags as StreamOpen received them";

  char buffer[8] = {};
  EXPECT_EQ(StreamWrite(handle, buffer, 5), 5) << "the driver's own convention";
  EXPECT_EQ(rio_test::LastCall(), "write 42");
  EXPECT_EQ(StreamRead(handle, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "fff");
  EXPECT_EQ(StreamSeek(handle, 21, 2), 42);
  EXPECT_EQ(rio_test::LastCall(), "seek 42 2");
  EXPECT_EQ(StreamClose(handle), -7) << "the driver's code";
  EXPECT_EQ(rio_test::LastCall(), "close 42");
  EXPECT_EQ(StreamRead(handle, buffer, 1), ERR_BAD_HANDLE) << "a failed close still ends it";

  handle = StreamCreate(WSTR("mem:new"), 1, 2, base, 3);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(rio_test::LastCall(), "create " + kWidth + "mem:new");
  args = rio_test::LastArguments();
  EXPECT_EQ(args.format, 1);
  EXPECT_EQ(args.open_param, 2);
  EXPECT_EQ(args.flags, 3);
  StreamClose(handle);

  EXPECT_EQ(StreamRemove(WSTR("mem:gone"), 0x1234), 0);
  EXPECT_EQ(rio_test::LastCall(), "remove " + kWidth + "mem:gone");
  EXPECT_EQ(rio_test::LastArguments().context, 0x1234);
}

TEST(Forwarding, OnlyTheExactPrefixIsRouted) {
  StreamRemove(WSTR("mem:"), 0);
  EXPECT_EQ(rio_test::LastCall(), "remove " + kWidth + "mem:") << "the prefix alone matches";
  // Upper case, a shorter name and "file://" in front are not routed, and
  // open as the local files they name (which do not exist).
  for (const WCHAR *name : {WSTR("MEM:scan"), WSTR("me"), WSTR("file://mem:scan")}) {
    EXPECT_EQ(StreamOpen(name, 0, 0, nullptr, 0), ERR_OPEN);
    EXPECT_EQ(rio_test::LastCall(), "remove " + kWidth + "mem:");
  }
  RioEntry *entry = RioFind(WSTR("mem:x"));
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(entry->funcs.load(), nullptr);
  EXPECT_EQ(entry->failed.load(), 0);
}

} // namespace
