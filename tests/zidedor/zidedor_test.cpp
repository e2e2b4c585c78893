// The memory stream driver: its table behaves as local files do, the host
// calls put and take bytes, and streams on several threads stay apart.
#include "ruzivoz/errors.h"
#include "win32.h"
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Create, Open, Write and Read below all go through this table, so the tests call the same
// function pointers that a host is given.
const IOFuncs &Table() { return *RIOGetIOFuncsW(); }

int32_t Create(const WString &name, int32_t flags = 0) {
  return Table().create(name.c_str(), 0xC0000, 0, nullptr, flags);
}
int32_t Open(const WString &name, int32_t flags = 2) {
  return Table().open(name.c_str(), 0xC0000, 0, nullptr, flags);
}
// Gives the driver's status, which is 0 for success and not the number of bytes written.
int32_t Write(int32_t handle, const std::string &bytes) {
  return Table().write(handle, bytes.data(), static_cast<int32_t>(bytes.size()));
}
// Gives the bytes delivered, cut to the number the driver reports. A negative result becomes text
// such as "error -5", so one string comparison checks either outcome. The count must not be
// negative, as it sizes the buffer.
std::string Read(int32_t handle, int32_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  int32_t got = Table().read(handle, bytes.data(), count);
  if (got < 0)
    return "error " + std::to_string(got);
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}
// Reads a whole stream by name, without a handle. The size is asked for first, so that the buffer
// fits exactly and Get must return that same number.
std::string Take(const char *name) {
  int32_t size = -1;
  if (ZidedorSize(name, &size) != 0)
    return "missing";
  std::string bytes(static_cast<size_t>(size), '\0');
  EXPECT_EQ(ZidedorGet(name, bytes.data(), size), size);
  return bytes;
}

TEST(MemoryStreams, TableIsVersionFourWithEverySlot) {
  const IOFuncs &table = Table();
  EXPECT_EQ(table.version, 4u);
  EXPECT_NE(table.create, nullptr);
  EXPECT_NE(table.remove, nullptr);
  EXPECT_NE(table.open, nullptr);
  EXPECT_NE(table.close, nullptr);
  EXPECT_NE(table.write, nullptr);
  EXPECT_NE(table.read, nullptr);
  EXPECT_NE(table.seek, nullptr);
  EXPECT_EQ(RIOGetIOFuncsW(), &table) << "one table for the life of the library";
}

TEST(MemoryStreams, BehaveAsLocalFiles) {
  const WString name = WSTR("mem:files/basic");
  EXPECT_LT(Open(name), 0) << "an open of a missing name fails";
  int32_t handle = Create(name);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(Write(handle, "0123456789"), 0);
  // The last argument picks the origin: 0 the start, 1 the current position, 2 the end. From the
  // end of ten bytes, an offset of 0 gives 10.
  EXPECT_EQ(Table().seek(handle, 0, 2), 10);
  EXPECT_EQ(Read(handle, 4), "") << "reads past the end deliver nothing";
  EXPECT_EQ(Table().seek(handle, 2, 0), 2);
  EXPECT_EQ(Read(handle, 3), "234");
  // The read of three bytes from 2 left the position at 5, so one back is 4.
  EXPECT_EQ(Table().seek(handle, -1, 1), 4);
  // A target before the start and an unknown origin fail with different codes, while a target past
  // the end, such as 12 in a stream of 10 bytes, is accepted.
  EXPECT_EQ(Table().seek(handle, -1, 0), ERR_SEEK);
  EXPECT_EQ(Table().seek(handle, 0, 7), ERR_INVALID_ARG);
  EXPECT_EQ(Table().seek(handle, 12, 0), 12);
  EXPECT_EQ(Write(handle, "x"), 0); // past the end: the gap reads as zeros
  EXPECT_EQ(Table().close(handle), 0);
  EXPECT_EQ(Table().close(handle), ERR_BAD_HANDLE);
  // Ten digits, zeros at 10 and 11 and the x at 12 make 13 bytes. The length is given because the
  // literal would otherwise end at its first zero.
  EXPECT_EQ(Take("mem:files/basic"), std::string("0123456789\0\0x", 13));

  // A create replaces; with flag 0x8000 it refuses an existing name.
  EXPECT_EQ(Create(name, 0x8000), ERR_CREATE);
  handle = Create(name);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(Table().close(handle), 0);
  EXPECT_EQ(Take("mem:files/basic"), "");

  EXPECT_EQ(Table().remove(name.c_str(), 0), 0);
  EXPECT_EQ(Table().remove(name.c_str(), 0), ERR_NOT_FOUND);
  EXPECT_LT(Open(name), 0);
}

TEST(MemoryStreams, AccessFollowsTheFlags) {
  ASSERT_EQ(ZidedorPut("mem:files/access", "abc", 3), 0);
  // Flag 0 opens for reading alone and flag 1 for writing alone; the other operation gives
  // ERR_ACCESS.
  int32_t reader = Open(WSTR("mem:files/access"), 0);
  EXPECT_EQ(Write(reader, "x"), ERR_ACCESS);
  EXPECT_EQ(Read(reader, 3), "abc");
  int32_t writer = Open(WSTR("mem:files/access"), 1);
  EXPECT_EQ(Read(writer, 1), "error " + std::to_string(ERR_ACCESS));
  // Opening for writing keeps the contents, so this replaces only the first byte and "abc" becomes
  // "Xbc".
  EXPECT_EQ(Write(writer, "X"), 0);
  // With flag 0x0001 even the handle that created the stream may not write to it.
  int32_t locked = Create(WSTR("mem:files/locked"), 0x0001);
  EXPECT_EQ(Write(locked, "x"), ERR_ACCESS);
  for (int32_t handle : {reader, writer, locked})
    EXPECT_EQ(Table().close(handle), 0);
  EXPECT_EQ(Take("mem:files/access"), "Xbc");
}

TEST(MemoryStreams, BadArgumentsAreRefused) {
  char byte = 0;
  EXPECT_EQ(Table().read(0, &byte, 1), ERR_BAD_HANDLE);
  EXPECT_EQ(Table().write(123456, &byte, 1), ERR_BAD_HANDLE);
  EXPECT_EQ(Table().seek(-3, 0, 0), ERR_BAD_HANDLE);
  int32_t handle = Create(WSTR("mem:files/args"));
  EXPECT_EQ(Table().read(handle, &byte, -1), ERR_INVALID_ARG);
  EXPECT_EQ(Table().write(handle, &byte, -1), ERR_INVALID_ARG);
  EXPECT_EQ(Table().close(handle), 0);
  EXPECT_EQ(Table().open(nullptr, 0, 0, nullptr, 0), ERR_OPEN);

  EXPECT_EQ(ZidedorPut(nullptr, "x", 1), ERR_INVALID_ARG);
  EXPECT_EQ(ZidedorPut("mem:x", nullptr, 1), ERR_INVALID_ARG);
  EXPECT_EQ(ZidedorPut("mem:x", "x", -1), ERR_INVALID_ARG);
  EXPECT_EQ(ZidedorGet("mem:never", &byte, 1), ERR_NOT_FOUND);
  EXPECT_EQ(ZidedorRemove("mem:never"), ERR_NOT_FOUND);
  // Get copies no more than the capacity.
  ASSERT_EQ(ZidedorPut("mem:files/short", "abcdef", 6), 0);
  char two[2] = {};
  // The result is the number of bytes copied, 2, and not the stream's size of 6.
  EXPECT_EQ(ZidedorGet("mem:files/short", two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "ab");
}

TEST(MemoryStreams, HostNamesInUtf8MeetTableNamesInUtf16) {
  // The escapes spell é as the two UTF-8 bytes C3 A9, where the name in the open below has the
  // single unit 00E9. Both must lead to the same stream.
  ASSERT_EQ(ZidedorPut("mem:\xc3\xa9t\xc3\xa9", "summer", 6), 0);
  int32_t handle = Open(WSTR("mem:\u00e9t\u00e9"), 0);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(Read(handle, 10), "summer");
  EXPECT_EQ(Table().close(handle), 0);
}

TEST(MemoryStreams, StreamsOnSeveralThreadsStayApart) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  // Each thread changes only its own element, so no lock is needed. With std::vector<bool>,
  // neighbouring elements could share a byte and the threads would race.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. failures is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([t, &failures] {
      WString name = WSTR("mem:threads/") + WString(1, static_cast<WCHAR>('a' + t));
      int32_t handle = Create(name);
      std::string expected;
      for (int round = 0; round < kRounds; ++round) {
        // The lengths run from 1 to 17 and start over: round 0 writes 1 byte, round 16 writes 17
        // and round 17 writes 1 again.
        std::string piece(static_cast<size_t>(round % 17 + 1), static_cast<char>('a' + t));
        expected += piece;
        if (Write(handle, piece) != 0)
          ++failures[t];
      }
      Table().seek(handle, 0, 0);
      // Asking for five bytes more than were written also catches a stream that has grown by bytes
      // from another thread.
      if (Read(handle, static_cast<int32_t>(expected.size() + 5)) != expected)
        ++failures[t];
      Table().close(handle);
    });
  }
  for (auto &thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(failures[t], 0) << "thread " << t;
}

} // namespace
