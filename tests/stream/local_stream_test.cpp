// The built-in streams over local files: flags, the read-only-until-first-
// write reopen, the error paths and the names they accept.
#include "builtin_streams.h"
#include "handle_table.h"
#include "iofile.h"
#include "ruzivoz/errors.h"
#include "temp_dir.h"
#include "textconv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using test_support::MakeReadOnly;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::ToW;
using test_support::WriteBytes;

namespace {

// Runs the built-in stream functions on real files in a temporary directory and checks results,
// file contents and, through LookupStream, the IoFile record behind a handle. The helpers Open,
// Create, Read and Write fill in the arguments these tests do not vary. A stream opened for
// writing starts with its reopen pending, and the first write takes the write access; several
// tests follow that change and what it does to position, errors and name. Successful writes answer
// 0 here, not a byte count.
int32_t Open(const std::filesystem::path &path, int32_t flags) {
  return StreamOpen(ToW(path).c_str(), 0, 0, nullptr, flags);
}

int32_t Create(const std::filesystem::path &path, int32_t flags) {
  return StreamCreate(ToW(path).c_str(), 0, 0, nullptr, flags);
}

// A negative result becomes the text "error N", so a failure cannot be mistaken for the empty
// string that a read at the end of the file gives.
std::string Read(int32_t handle, int32_t count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  int32_t got = StreamRead(handle, bytes.data(), count);
  if (got < 0)
    return "error " + std::to_string(got);
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

int32_t Write(int32_t handle, const std::string &bytes) {
  return StreamWrite(handle, bytes.data(), static_cast<int32_t>(bytes.size()));
}

class LocalStream : public ::testing::Test {
protected:
  std::filesystem::path MakeFile(const std::string &name, const std::string &bytes) {
    auto path = dir_ / name;
    WriteBytes(path, bytes);
    return path;
  }
  TempDir dir_;
};

TEST_F(LocalStream, OpenFlagsGiveAccessAndShareAsTheTablesSay) {
  auto path = MakeFile("flags.cal", "0123456789");
  // The lowest digit picks the access and the next one the sharing; a digit outside the known ones
  // shares both ways. 0x32 is 2 for read and write with 3 for sharing writes only. The last row
  // adds 0x10000, which changes neither.
  const struct {
    int32_t flags;
    DWORD access;
    DWORD share;
  } cases[] = {
      {0x00, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {0x01, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {0x02, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {0x03, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {0x10, GENERIC_READ, 0},
      {0x20, GENERIC_READ, FILE_SHARE_READ},
      {0x32, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE},
      {0x40, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {0xF1, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {0x10000 | 0x22, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.flags);
    int32_t handle = Open(path, c.flags);
    ASSERT_GT(handle, 0);
    IoFile *record = LookupStream(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->access, c.access);
    EXPECT_EQ(record->share, c.share);
    // Any stream that asked for write access starts with the reopen pending, and a read-only one
    // never does.
    EXPECT_EQ(record->reopen_pending, (c.access & GENERIC_WRITE) != 0 ? 1 : 0);
    EXPECT_EQ(StreamClose(handle), 0);
  }
}

TEST_F(LocalStream, AccessCodesReachTheFile) {
  auto path = MakeFile("access.cal", "0123456789");
  // Read only: reading works, writing is refused.
  int32_t handle = Open(path, 0);
  EXPECT_EQ(Read(handle, 3), "012");
  EXPECT_EQ(Write(handle, "x"), ERR_ACCESS);
  EXPECT_EQ(StreamClose(handle), 0);
  // Write only: once write access is taken, reading is refused.
  handle = Open(path, 1);
  EXPECT_EQ(Write(handle, "ab"), 0);
  EXPECT_EQ(Read(handle, 1), "error " + std::to_string(ERR_ACCESS));
  EXPECT_EQ(StreamClose(handle), 0);
  // The write went to position 0 and replaced two bytes; taking write access did not truncate the
  // file.
  EXPECT_EQ(ReadBytes(path), "ab23456789");
}

TEST_F(LocalStream, WriteAccessIsTakenAtTheFirstWriteAtTheSamePosition) {
  auto path = MakeFile("reopen.cal", "0123456789");
  int32_t handle = Open(path, 2);
  ASSERT_GT(handle, 0);
  IoFile *record = LookupStream(handle);
  EXPECT_EQ(record->reopen_pending, 1);
  EXPECT_EQ(Read(handle, 4), "0123");
  EXPECT_EQ(Write(handle, "ab"), 0);
  EXPECT_EQ(record->reopen_pending, 0);
  // A move by 0 from the current position reports it: 4 bytes read and 2 written make 6, so the
  // reopen kept the place.
  EXPECT_EQ(StreamSeek(handle, 0, 1), 6);
  EXPECT_EQ(Read(handle, 10), "6789");
  EXPECT_EQ(Write(handle, "Z"), 0);
  EXPECT_EQ(StreamClose(handle), 0);
  EXPECT_EQ(ReadBytes(path), "0123ab6789Z");
}

TEST_F(LocalStream, ReadOnlyFileRefusesWritesAndStaysReadableAtItsPosition) {
  auto path = MakeFile("readonly.cal", "0123456789");
  MakeReadOnly(path);
  int32_t handle = Open(path, 2);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(Read(handle, 3), "012");
  // The first write fails in trying to gain write access and answers ERR_WRITE. The second answers
  // ERR_ACCESS, as on a stream opened only for reading. Neither moves the position: the reads go
  // on at 3 and then at 6.
  EXPECT_EQ(Write(handle, "x"), ERR_WRITE);
  EXPECT_EQ(Read(handle, 3), "345");
  EXPECT_EQ(Write(handle, "x"), ERR_ACCESS);
  EXPECT_EQ(Read(handle, 10), "6789");
  EXPECT_EQ(StreamClose(handle), 0);
  EXPECT_EQ(ReadBytes(path), "0123456789");
}

TEST_F(LocalStream, WriteOfZeroBytesEndsThePendingReopen) {
  auto path = MakeFile("zero.cal", "abc");
  int32_t handle = Open(path, 2);
  IoFile *record = LookupStream(handle);
  // Even an empty write takes the write access, and leaves the contents alone.
  EXPECT_EQ(StreamWrite(handle, "", 0), 0);
  EXPECT_EQ(record->reopen_pending, 0);
  EXPECT_EQ(record->access, GENERIC_READ | GENERIC_WRITE);
  EXPECT_EQ(StreamClose(handle), 0);
  EXPECT_EQ(ReadBytes(path), "abc");
}

TEST_F(LocalStream, SeeksAndReadsAtTheEnd) {
  auto path = MakeFile("seek.cal", std::string(1000, 's'));
  int32_t handle = Open(path, 0);
  EXPECT_EQ(StreamSeek(handle, 0, 2), 1000);
  EXPECT_EQ(Read(handle, 10), "");
  EXPECT_EQ(StreamSeek(handle, 10, 0), 10);
  EXPECT_EQ(StreamSeek(handle, -4, 1), 6);
  EXPECT_EQ(StreamSeek(handle, -1, 0), ERR_SEEK); // before the start
  EXPECT_EQ(StreamSeek(handle, 0, 3), ERR_INVALID_ARG); // the platform refuses the origin
  // The two refused seeks have left the position at 6, where 10 - 4 had put it.
  EXPECT_EQ(StreamSeek(handle, 0, 1), 6);
  EXPECT_EQ(StreamClose(handle), 0);
}

TEST_F(LocalStream, FailuresGiveTheirCodes) {
  auto missing = dir_ / "missing.cal";
  EXPECT_EQ(Open(missing, 0), ERR_OPEN);
  // Asking for write access does not make open create a missing file.
  EXPECT_EQ(Open(missing, 2), ERR_OPEN);
  EXPECT_EQ(StreamRemove(ToW(missing).c_str(), 0), ERR_NOT_FOUND);

  auto existing = MakeFile("existing.cal", "keep");
  // With 0x8000 an existing file is an error and keeps its contents; without it, create replaces
  // the file, as the next test shows.
  EXPECT_EQ(Create(existing, 0x8000), ERR_CREATE);
  EXPECT_EQ(ReadBytes(existing), "keep");

  // A null name gets the general failure code of the call in question.
  EXPECT_EQ(StreamOpen(nullptr, 0, 0, nullptr, 0), ERR_OPEN);
  EXPECT_EQ(StreamCreate(nullptr, 0, 0, nullptr, 0), ERR_CREATE);
  EXPECT_EQ(StreamRemove(nullptr, 0), ERR_DELETE);
}

TEST_F(LocalStream, CreateReplacesOrMakesReadOnlyFiles) {
  auto path = MakeFile("replace.cal", "old contents");
  int32_t handle = Create(path, 0);
  ASSERT_GT(handle, 0);
  // An empty text and not an error: the old contents are gone and the new stream can also be read.
  EXPECT_EQ(Read(handle, 5), "");
  EXPECT_EQ(Write(handle, "new"), 0);
  EXPECT_EQ(StreamClose(handle), 0);
  EXPECT_EQ(ReadBytes(path), "new");

  auto locked = dir_ / "locked.cal";
  handle = Create(locked, 0x0001 | 0x0002 | 0x0004);
  ASSERT_GT(handle, 0);
  // These flags give a stream that cannot write even to the file it has just made.
  EXPECT_EQ(Write(handle, "x"), ERR_ACCESS);
  EXPECT_EQ(StreamClose(handle), 0);
  // The file keeps the read-only attribute: a later open cannot write.
  handle = Open(locked, 2);
  ASSERT_GT(handle, 0);
  // ERR_WRITE and not ERR_ACCESS, because this stream did ask for write access and is refused only
  // when it tries to take it.
  EXPECT_EQ(Write(handle, "x"), ERR_WRITE);
  EXPECT_EQ(StreamClose(handle), 0);
  EXPECT_EQ(StreamRemove(ToW(locked).c_str(), 0), ERR_ACCESS);
}

TEST_F(LocalStream, ClosedAndNeverIssuedHandlesFindNothing) {
  auto path = MakeFile("handles.cal", "data");
  int32_t closed = Open(path, 2);
  ASSERT_GT(closed, 0);
  EXPECT_EQ(StreamClose(closed), 0);
  // Closing 0 counts as success, though reading from 0 further down is a bad handle.
  EXPECT_EQ(StreamClose(0), 0);
  char buffer[4];
  // One handle that was valid once, and values that were never given out, from negative to the
  // largest.
  for (int32_t handle : {closed, -1, 1, 12345, 0x7FFFFFFF}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(StreamClose(handle), ERR_BAD_HANDLE);
    EXPECT_EQ(StreamRead(handle, buffer, 4), ERR_BAD_HANDLE);
    EXPECT_EQ(StreamWrite(handle, buffer, 4), ERR_BAD_HANDLE);
    EXPECT_EQ(StreamSeek(handle, 0, 0), ERR_BAD_HANDLE);
  }
  EXPECT_EQ(StreamRead(0, buffer, 4), ERR_BAD_HANDLE);
  // A new stream in the same slot does not answer to the old handle.
  int32_t reopened = Open(path, 0);
  ASSERT_GT(reopened, 0);
  // The old number must not come back, or a caller still holding it would reach the new stream.
  EXPECT_NE(reopened, closed);
  EXPECT_EQ(StreamRead(closed, buffer, 4), ERR_BAD_HANDLE);
  EXPECT_EQ(StreamClose(reopened), 0);
}

TEST_F(LocalStream, NegativeCountsAreRefused) {
  auto path = MakeFile("count.cal", "data");
  int32_t handle = Open(path, 2);
  char buffer[4];
  EXPECT_EQ(StreamRead(handle, buffer, -1), ERR_INVALID_ARG);
  EXPECT_EQ(StreamWrite(handle, buffer, -5), ERR_INVALID_ARG);
  // The refused counts have neither moved the position nor ended the stream.
  EXPECT_EQ(Read(handle, 4), "data");
  EXPECT_EQ(StreamClose(handle), 0);
}

TEST_F(LocalStream, FileSchemeIsRemovedByOpenOnlyInAnyCase) {
  auto path = MakeFile("scheme.cal", "via scheme");
  for (const WString scheme : {WSTR("file://"), WSTR("FILE://"), WSTR("File://")}) {
    WString name = scheme + ToW(path);
    int32_t handle = StreamOpen(name.c_str(), 0, 0, nullptr, 0);
    ASSERT_GT(handle, 0);
    // The record holds the bare path, which is the name a later reopen needs.
    EXPECT_EQ(LookupStream(handle)->name, ToW(path));
    EXPECT_EQ(Read(handle, 20), "via scheme");
    EXPECT_EQ(StreamClose(handle), 0);
  }
  // Create and remove take the name as it stands: neither touches the file.
  WString name = WSTR("fIlE://") + ToW(path);
  int32_t created = StreamCreate(name.c_str(), 0, 0, nullptr, 0);
  // Only the failure is checked, not its code, as the scheme makes this an odd path whose error is
  // up to the platform.
  EXPECT_LT(created, 0);
  EXPECT_LT(StreamRemove(name.c_str(), 0), 0);
  EXPECT_EQ(ReadBytes(path), "via scheme");
}

TEST_F(LocalStream, NamesLongerThan259CharactersAreHeldWhole) {
  // Nested directories make a path of exactly 400 characters.
  std::filesystem::path path = dir_.path();
  // Each round adds 41 characters, a separator and 40 letters, so the path ends between 330 and
  // 370 long if it began shorter. That leaves 29 to 69 for the file name, well within the limit
  // for a single name.
  while (ToW(path).size() < 330) {
    path /= std::string(40, 'd');
    std::filesystem::create_directory(path);
  }
  // The 1 is for the separator that the next line adds.
  size_t room = 400 - ToW(path).size() - 1;
  path /= std::string(room, 'f');
  ASSERT_EQ(ToW(path).size(), 400u);

  int32_t handle = Create(path, 0);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(Write(handle, "long"), 0);
  EXPECT_EQ(StreamClose(handle), 0);
  handle = Open(path, 2);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(LookupStream(handle)->name, ToW(path));
  EXPECT_EQ(Read(handle, 8), "long");
  EXPECT_EQ(Write(handle, "er"), 0); // the reopen uses the whole name
  EXPECT_EQ(StreamClose(handle), 0);
  EXPECT_EQ(StreamRemove(ToW(path).c_str(), 0), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Deepest first: the C runtime of some platforms cannot walk a tree this deep.
  for (auto dir = path.parent_path(); dir != dir_.path(); dir = dir.parent_path())
    EXPECT_TRUE(std::filesystem::remove(dir));
}

TEST_F(LocalStream, AnsiEntriesConvertTheirNames) {
  auto path = dir_ / u8"\u00e9t\u00e9.cal";
  const WString wide = ToW(path);
  // The converted name is released by FreeConverted, also when an assertion leaves the test early.
  std::unique_ptr<char, int32_t (*)(void *)> ansi(WideToAnsi(wide.c_str()), FreeConverted);
  ASSERT_NE(ansi, nullptr);

  int32_t handle = StreamCreateA(ansi.get(), 0, 0, nullptr, 0);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(Write(handle, "ansi"), 0);
  EXPECT_EQ(StreamClose(handle), 0);
  // Read through the original path, which proves that the ANSI name led to the same file and not
  // to one with a garbled name.
  EXPECT_EQ(ReadBytes(path), "ansi");

  handle = StreamOpenA(ansi.get(), 0, 0, nullptr, 0);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(Read(handle, 8), "ansi");
  EXPECT_EQ(StreamClose(handle), 0);
  EXPECT_EQ(StreamRemoveA(ansi.get(), 0), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
