// The exact-transfer and refill primitives keep position, file_size and the
// buffer state as the engine relies on.
#include "cals_fixture.h"
#include "header.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using cals_test::MemoryDoc;
using cals_test::Pattern;
using test_support::StreamFault;
using test_support::StreamSlot;

// Calls the document's lowest read, write and refill routines directly and checks the fields they
// leave behind. The exact transfers advance the position by the count asked for, or set it to -1
// when the stream reports an error; a write may also raise the file size. A refill builds on such
// a read and updates the buffer fields once it has succeeded. This code is the one injected into
// reads, and it must come back unchanged.
constexpr int32_t kFailCode = ERR_READ;

// size bytes that the document open identifies as a CALS file.
std::string Contents(std::size_t size) { return "srcdocid:" + Pattern(size - 9); }

TEST(ReadExact, ExactShortAndFailedReads) {
  MemoryDoc m(Contents(100));
  ASSERT_EQ(m.open_result, 0);
  char area[100];

  EXPECT_EQ(CalsReadExact(m.doc, area, 40), 0);
  EXPECT_EQ(m.doc->position, 40);
  EXPECT_EQ(std::string(area, 40), m.stream.contents().substr(0, 40));

  // Short: position grows by the count asked, not by the count delivered.
  m.stream.InjectAt(StreamSlot::kRead, 1, StreamFault::Short(10));
  EXPECT_EQ(CalsReadExact(m.doc, area, 30), ERR_SHORT_TRANSFER);
  EXPECT_EQ(m.doc->position, 70);

  m.stream.InjectAt(StreamSlot::kRead, 1, StreamFault::Fail(kFailCode));
  EXPECT_EQ(CalsReadExact(m.doc, area, 10), kFailCode);
  EXPECT_EQ(m.doc->position, -1);
}

TEST(ReadExact, NegativeCountIsRefusedWithoutReading) {
  MemoryDoc m(Contents(100));
  m.stream.ClearLog();
  char area[8];
  // The count is checked before the stream is called, so the position stays known instead of
  // turning to -1.
  EXPECT_EQ(CalsReadExact(m.doc, area, -1), ERR_INVALID_ARG);
  EXPECT_EQ(m.doc->position, 0);
  EXPECT_TRUE(m.stream.log().empty());
}

TEST(WriteExact, RaisesFileSizeOnlyPastTheEnd) {
  MemoryDoc m(Contents(100));
  ASSERT_EQ(m.open_result, 0);
  const std::string bytes = Pattern(60, 2);

  EXPECT_EQ(CalsWriteExact(m.doc, bytes.data(), 50), 0);
  EXPECT_EQ(m.doc->position, 50);
  EXPECT_EQ(m.doc->file_size, 100);
  // Starting at 50, these 60 bytes replace the last 50 of the file and add 10, so the size rises
  // from 100 to 110.
  EXPECT_EQ(CalsWriteExact(m.doc, bytes.data(), 60), 0);
  EXPECT_EQ(m.doc->position, 110);
  EXPECT_EQ(m.doc->file_size, 110);
  EXPECT_EQ(m.stream.contents().substr(50), bytes);

  m.stream.InjectAt(StreamSlot::kWrite, 1, StreamFault::Fail(ERR_DISK_FULL));
  EXPECT_EQ(CalsWriteExact(m.doc, bytes.data(), 60), ERR_DISK_FULL);
  EXPECT_EQ(m.doc->position, -1);
  // A failed write loses the position but must not claim any growth of the file.
  EXPECT_EQ(m.doc->file_size, 110);
}

TEST(WriteExact, NegativeCountIsRefusedWithoutWriting) {
  MemoryDoc m(Contents(100));
  m.stream.ClearLog();
  EXPECT_EQ(CalsWriteExact(m.doc, "x", -5), ERR_INVALID_ARG);
  EXPECT_EQ(m.doc->position, 0);
  EXPECT_EQ(m.doc->file_size, 100);
  EXPECT_TRUE(m.stream.log().empty());
}

TEST(Refill, FetchesAtMostABufferAndMarksTheEnd) {
  const std::string file = Contents(8192 + 1000);
  MemoryDoc m(file);
  ASSERT_EQ(m.open_result, 0);

  EXPECT_EQ(CalsRefill(m.doc), 8192);
  EXPECT_EQ(m.doc->buf_left, 8192);
  EXPECT_EQ(m.doc->buf_offset, 0);
  EXPECT_EQ(m.doc->at_end, 0);

  m.doc->buf_offset = 77; // as if bytes had been handed out
  // Of 9192 bytes 1000 are left; the refill asks for just those, starts handing out at 0 again and
  // sets the end mark.
  EXPECT_EQ(CalsRefill(m.doc), 1000);
  EXPECT_EQ(m.doc->buf_left, 1000);
  EXPECT_EQ(m.doc->buf_offset, 0);
  EXPECT_EQ(m.doc->at_end, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(m.doc->buffer), 1000), file.substr(8192));

  // Nothing left: 0 without a read call; at_end stays set.
  m.stream.ClearLog();
  EXPECT_EQ(CalsRefill(m.doc), 0);
  EXPECT_EQ(m.doc->buf_left, 0);
  EXPECT_EQ(m.doc->at_end, 1);
  EXPECT_TRUE(m.stream.CallsOf(StreamSlot::kRead).empty());
}

TEST(Refill, FailureLeavesTheBufferStateAlone) {
  MemoryDoc m(Contents(5000));
  ASSERT_EQ(m.open_result, 0);
  // Arbitrary values that a refill would not produce here, so any change to them is seen.
  m.doc->buf_left = 3;
  m.doc->buf_offset = 9;
  for (StreamFault fault : {StreamFault::Fail(kFailCode), StreamFault::Short(100)}) {
    // The failed read of the first round leaves the position at -1, so each round sets it back to
    // a known start.
    m.doc->position = 0;
    m.stream.InjectAt(StreamSlot::kRead, 1, fault);
    // An error from the stream keeps its own code, while a short delivery has none and gets
    // ERR_SHORT_TRANSFER.
    int32_t expected = fault.kind == StreamFault::Kind::kFail ? kFailCode : ERR_SHORT_TRANSFER;
    EXPECT_EQ(CalsRefill(m.doc), expected);
    EXPECT_EQ(m.doc->buf_left, 3);
    EXPECT_EQ(m.doc->buf_offset, 9);
    EXPECT_EQ(m.doc->at_end, 0);
  }
}

} // namespace
