// Stream faults during page transfers: what each failure reports and leaves
// behind, and that the next call recovers without losing or repeating data.
#include "cals_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using cals_test::CalsFile;
using cals_test::InFileTag;
using cals_test::Header;
using cals_test::LaidOutRecords;
using cals_test::MemoryDoc;
using cals_test::Pattern;
using test_support::StreamFault;
using test_support::StreamSlot;

// Injects failing, short and misplaced stream calls under page reads and writes, checks the error
// left in the document, then repeats the call. Recovery rests on two values: the page's data
// offset, which moves only by what was delivered or stored, and the document's position, which no
// longer matches it after a fault and so forces a seek. Single-fault tests look at these values
// directly. The sweeping tests first count the stream calls of a clean run and then place a fault
// at every one of them in turn. Injected calls are counted from 1, starting at the injection.
constexpr int32_t kStreamCode = ERR_LOCKED; // what a failing slot returns

// A page open on a 30000-byte data file whose first 6144 data bytes have
// been read, so that the buffer is empty and the next read refills it.
struct DrainedPage {
  // data is declared before m and therefore initialized first, which the file built from it needs.
  // Swapping the two members would read an unconstructed string.
  DrainedPage() : data(Pattern(30000)), m(CalsFile(data)) {
    page = m.OpenPage();
    std::vector<char> head(6144);
    EXPECT_EQ(RuzIvozPageRead(page, head.data(), 6144), 6144);
    // The offset is counted from the start of the file: 2048 header bytes plus the 6144 just read.
    EXPECT_EQ(page->data_offset, 8192);
  }
  // Moves the stream away from the page's cursor, as a tag read does.
  void MoveStream() {
    char bytes[4];
    ASSERT_EQ(RuzIvozPageGetData(page, InFileTag(page, 100), 0, 0, 4, bytes), 0);
  }
  std::string data;
  MemoryDoc m;
  CalsPage *page = nullptr;
};

// position is what the document must hold after the failure. It differs from the page's offset of
// 8192 in each case, which is what makes the retry seek.
struct ReadFailureCase {
  const char *name;
  StreamSlot slot;
  StreamFault fault;
  bool move_stream_first;
  int32_t code;
  int32_t position;
};

void PrintTo(const ReadFailureCase &c, std::ostream *os) { *os << c.name; }

class ReadFailure : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReadFailure, ReportsAndTheNextReadFetchesTheSameBytes) {
  const ReadFailureCase c = GetParam();
  DrainedPage d;
  // The stream already stands where the refill starts, so the seek cases need it moved or there
  // would be no seek to fail. This comes before the injection, or the tag read would use up the
  // fault.
  if (c.move_stream_first)
    d.MoveStream();
  d.m.stream.InjectAt(c.slot, 1, c.fault);
  char piece[100];
  EXPECT_EQ(RuzIvozPageRead(d.page, piece, 100), -1);
  EXPECT_EQ(RuzIvozError(d.m.doc), c.code);
  EXPECT_EQ(d.m.doc->position, c.position);
  // The failed call must not advance the page, or the retry would skip data.
  EXPECT_EQ(d.page->data_offset, 8192);

  EXPECT_EQ(RuzIvozPageRead(d.page, piece, 100), 100);
  EXPECT_EQ(std::string(piece, 100), d.data.substr(6144, 100));
  // The retry has to go back to the start of the lost refill instead of reading on from where the
  // fault left the stream.
  EXPECT_EQ(d.m.stream.CallsOf(StreamSlot::kSeek).back().offset, 8192);
}

// After the short refill the position is 8192 + 8192 = 16384 although fewer bytes arrived.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFailure,
    ::testing::Values(
        ReadFailureCase{"refill_fails", StreamSlot::kRead, StreamFault::Fail(kStreamCode), false,
                        kStreamCode, -1},
        // The count asked for is added, as for any read that did not fail.
        ReadFailureCase{"refill_short", StreamSlot::kRead, StreamFault::Short(10), false,
                        ERR_SHORT_TRANSFER, 16384},
        // position keeps what the seek returned.
        ReadFailureCase{"seek_fails", StreamSlot::kSeek, StreamFault::Fail(kStreamCode), true,
                        ERR_SEEK, kStreamCode},
        ReadFailureCase{"seek_lands_elsewhere", StreamSlot::kSeek, StreamFault::Elsewhere(5000),
                        true, ERR_SEEK, 5000}));

TEST(ReadFailure, BytesAlreadyCopiedAreReturnedAndTheFailureComesNext) {
  const std::string data = Pattern(30000);
  MemoryDoc m(CalsFile(data));
  CalsPage *page = m.OpenPage();
  m.stream.InjectAt(StreamSlot::kRead, 1, StreamFault::Fail(kStreamCode));
  std::vector<char> out(7000);
  // The buffer supplies 6144 of the 7000 bytes before the refill fails. The count wins over the
  // error, since returning -1 would lose bytes already taken from the page.
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 7000), 6144);
  EXPECT_EQ(std::string(out.data(), 6144), data.substr(0, 6144));
  EXPECT_EQ(RuzIvozError(m.doc), kStreamCode);

  // With the code cleared, the next call must report the failure afresh. It does so although the
  // injected fault is already spent, and only the call after that reads on.
  m.doc->last_error = 0;
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 7000), -1);
  EXPECT_EQ(RuzIvozError(m.doc), kStreamCode);
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 7000), 7000);
  EXPECT_EQ(std::string(out.data(), 7000), data.substr(6144, 7000));
}

TEST(ReadFailure, RefillThatBringsNothingEndsTheData) {
  // A document that lost its end mark (another page's open clears it)
  // finds the end when a refill brings nothing.
  const std::string data = Pattern(6144);
  // Header and data fill the first 8192-byte buffer exactly, so any further byte needs a refill,
  // and that refill finds nothing.
  MemoryDoc m(CalsFile(data));
  CalsPage *page = m.OpenPage();
  m.doc->at_end = 0;
  std::vector<char> out(7000);
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 7000), 6144);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);
  // Both marks are cleared once more, so that the second call has to set them itself.
  m.doc->at_end = 0;
  m.doc->last_error = 0;
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 10), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);
  EXPECT_EQ(m.doc->at_end, 1);
}

TEST(ReadFailure, StreamThatFailsEveryReadNeverLoops) {
  DrainedPage d;
  d.m.stream.InjectAlways(StreamSlot::kRead, StreamFault::Fail(kStreamCode));
  std::vector<char> out(100000);
  for (int call = 0; call < 5; ++call) {
    const int reads_before = d.m.stream.Calls(StreamSlot::kRead);
    EXPECT_EQ(RuzIvozPageRead(d.page, out.data(), 100000), -1);
    EXPECT_EQ(RuzIvozError(d.m.doc), kStreamCode);
    // One stream read for each call, however many bytes were asked for: a failure ends the call
    // and is not retried inside it.
    EXPECT_EQ(d.m.stream.Calls(StreamSlot::kRead), reads_before + 1);
  }
  d.m.stream.ClearFaults();
  // Five failed calls have not moved the page, so the data continues at byte 6144.
  EXPECT_EQ(cals_test::ReadAll(d.page, 4096), d.data.substr(6144));

  MemoryDoc failing(CalsFile(Pattern(10)));
  failing.stream.InjectAlways(StreamSlot::kRead, StreamFault::Fail(kStreamCode));
  CalsPage *page = nullptr;
  // Opening for reading needs the header and fails with the stream's own code, leaving no
  // half-open page in the document.
  EXPECT_EQ(RuzIvozPageOpen(failing.doc, &page, 1, RUZIVOZ_PAGE_READ), kStreamCode);
  EXPECT_TRUE(cals_test::PagesOf(failing.doc).empty());
}

// Reads a page to its end in pieces, optionally reading a tag's data from
// the file between pieces, retrying every call that fails. Returns the data
// and counts the failures.
struct ReadThrough {
  std::string data;
  std::vector<int32_t> failure_codes;
};

// The document's error code tells the end of the data from a failure, as both return -1. A read
// that delivers some bytes before a fault is not counted; the fault is counted when the next call
// returns it, so one fault gives one entry.
ReadThrough ReadWithRetries(MemoryDoc &m, CalsPage *page, Tag in_file, const std::string &file) {
  ReadThrough outcome;
  std::vector<char> piece(3000);
  // Bounds the loop in case the page never reaches its end. 40000 bytes in pieces of 3000 need
  // about 14 reads, so 200 leaves ample room.
  for (int guard = 0; guard < 200; ++guard) {
    if (in_file != nullptr) {
      char bytes[20];
      int32_t result = RuzIvozPageGetData(page, in_file, 10, 0, 20, bytes);
      if (result != 0) {
        outcome.failure_codes.push_back(result);
        // Goes round again to repeat the tag read, without touching the page's data in between.
        continue;
      }
      // The tag's data starts at 4096 and is read from its byte 10, hence 4106. The bytes are
      // compared because a misplaced seek could otherwise pass unnoticed.
      EXPECT_EQ(std::string(bytes, 20), file.substr(4106, 20));
    }
    int32_t got = RuzIvozPageRead(page, piece.data(), 3000);
    if (got >= 0) {
      outcome.data.append(piece.data(), static_cast<std::size_t>(got));
    } else if (RuzIvozError(m.doc) == ERR_END_OF_DATA) {
      return outcome;
    } else {
      outcome.failure_codes.push_back(RuzIvozError(m.doc));
    }
  }
  ADD_FAILURE() << "the read never ended";
  return outcome;
}

struct AnyCallCase {
  const char *name;
  StreamSlot slot;
  StreamFault fault;
  bool with_tag_reads;
  std::vector<int32_t> codes; // what a failing call may report
};

void PrintTo(const AnyCallCase &c, std::ostream *os) { *os << c.name; }

class ReadFaultAtAnyCall : public ::testing::TestWithParam<AnyCallCase> {};

// A fresh document is used for each fault, and the fault is injected after the page is open, so
// that call k is the same call that the clean run counted.
TEST_P(ReadFaultAtAnyCall, DataArrivesWholeAndInOrder) {
  const AnyCallCase c = GetParam();
  const std::string data = Pattern(40000);
  const std::string file = CalsFile(data);

  int clean_calls = 0;
  {
    MemoryDoc m(file);
    CalsPage *page = m.OpenPage();
    Tag tag = c.with_tag_reads ? InFileTag(page, 4096) : nullptr;
    const int before = m.stream.Calls(c.slot);
    ASSERT_EQ(ReadWithRetries(m, page, tag, file).data, data);
    clean_calls = m.stream.Calls(c.slot) - before;
    // Without any call of this kind the loop below would run zero times and the test would prove
    // nothing.
    ASSERT_GT(clean_calls, 0);
  }
  for (int k = 1; k <= clean_calls; ++k) {
    SCOPED_TRACE(testing::Message() << "fault at call " << k);
    MemoryDoc m(file);
    CalsPage *page = m.OpenPage();
    Tag tag = c.with_tag_reads ? InFileTag(page, 4096) : nullptr;
    m.stream.InjectAt(c.slot, k, c.fault);
    ReadThrough outcome = ReadWithRetries(m, page, tag, file);
    EXPECT_EQ(outcome.data, data);
    // Exactly one failure: a fault must be neither swallowed nor reported twice.
    ASSERT_EQ(outcome.failure_codes.size(), 1u);
    EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), outcome.failure_codes[0]), c.codes.end())
        << outcome.failure_codes[0];
  }
}

// The seek faults are combined with tag reads because those move the stream away and make the page
// seek back.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReadFaultAtAnyCall,
    ::testing::Values(
        AnyCallCase{"read_fails", StreamSlot::kRead, StreamFault::Fail(kStreamCode), false,
                    {kStreamCode}},
        AnyCallCase{"read_short", StreamSlot::kRead, StreamFault::Short(1000), false,
                    {ERR_SHORT_TRANSFER}},
        AnyCallCase{"read_fails_with_tag_reads", StreamSlot::kRead,
                    StreamFault::Fail(kStreamCode), true, {kStreamCode}},
        AnyCallCase{"read_short_with_tag_reads", StreamSlot::kRead, StreamFault::Short(7), true,
                    {ERR_SHORT_TRANSFER}},
        AnyCallCase{"seek_fails", StreamSlot::kSeek, StreamFault::Fail(kStreamCode), true,
                    {ERR_SEEK}},
        AnyCallCase{"seek_elsewhere", StreamSlot::kSeek, StreamFault::Elsewhere(3), true,
                    {ERR_SEEK}}));

struct WriteFailureCase {
  const char *name;
  StreamSlot slot;
  StreamFault fault;
  int32_t code;
};

void PrintTo(const WriteFailureCase &c, std::ostream *os) { *os << c.name; }

class WriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

// Header and data written in several calls, a fault at any write or seek
// call: the failing call returns -1 with the table's state, and retrying it
// gives the file that a clean run gives.
TEST_P(WriteFailure, AtAnyCallTheRetryMendsTheFile) {
  const WriteFailureCase c = GetParam();
  const std::string data = Pattern(20000);
  // The pieces add up to 20000 and include a single byte and an empty write, which must leave the
  // data in place.
  const std::vector<int32_t> pieces = {3000, 1, 0, 9000, 7999};
  const std::string expected = Header(LaidOutRecords("002544,000000")) + data;

  // A tag read of the header's first bytes between writes moves the stream,
  // so that every write seeks back first.
  auto run = [&](int fault_call, int *calls_made) {
    MemoryDoc m("", false);
    CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
    Tag tag = InFileTag(page, 0);
    const int before = m.stream.Calls(c.slot);
    if (fault_call > 0)
      m.stream.InjectAt(c.slot, fault_call, c.fault);
    int failures = 0;
    std::size_t done = 0;
    for (int32_t piece : pieces) {
      int32_t result = RuzIvozPageWrite(page, data.data() + done, piece);
      if (result == -1) {
        ++failures;
        EXPECT_EQ(RuzIvozError(m.doc), c.code);
        EXPECT_EQ(m.doc->position, -1);
        // The header is written again unless it was stored already.
        const int32_t past = 2048 + static_cast<int32_t>(done);
        // In the first piece the fault may meet the header, leaving 0, or the data behind it,
        // leaving 2048. Later on the offset must equal 2048 plus what is done, for instance 5049
        // after 3001 bytes.
        EXPECT_TRUE(page->data_offset == past || (done == 0 && page->data_offset == 0))
            << page->data_offset;
        result = RuzIvozPageWrite(page, data.data() + done, piece);
      }
      EXPECT_EQ(result, piece);
      done += static_cast<std::size_t>(piece);
      char bytes[9];
      // This read belongs to the test itself: it can meet a seek fault too, and it must still find
      // the header intact at the start of the file.
      int32_t got = RuzIvozPageGetData(page, tag, 0, 0, 9, bytes);
      if (got != 0) { // the fault met the tag read instead
        ++failures;
        got = RuzIvozPageGetData(page, tag, 0, 0, 9, bytes);
      }
      EXPECT_EQ(got, 0);
      EXPECT_EQ(std::string(bytes, 9), "srcdocid:");
    }
    EXPECT_EQ(m.stream.contents(), expected);
    // 2048 + 20000 = 22048, however often a piece had to be written: repeated bytes must not count
    // twice.
    EXPECT_EQ(m.doc->file_size, static_cast<int32_t>(expected.size()));
    *calls_made = m.stream.Calls(c.slot) - before;
    return failures;
  };

  int clean_calls = 0;
  ASSERT_EQ(run(0, &clean_calls), 0);
  ASSERT_GT(clean_calls, 0);
  for (int k = 1; k <= clean_calls; ++k) {
    SCOPED_TRACE(testing::Message() << "fault at call " << k);
    int calls = 0;
    // One fault makes exactly one call fail, whether that is a page write or a tag read.
    EXPECT_EQ(run(k, &calls), 1);
  }
}

// A short write is reported as ERR_DISK_FULL, unlike a short read, which gives ERR_SHORT_TRANSFER.
// Both seek faults end in ERR_SEEK, whatever the stream returned.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteFailure,
    ::testing::Values(WriteFailureCase{"write_fails", StreamSlot::kWrite,
                                       StreamFault::Fail(kStreamCode), kStreamCode},
                      WriteFailureCase{"write_short", StreamSlot::kWrite, StreamFault::Short(5),
                                       ERR_DISK_FULL},
                      WriteFailureCase{"seek_fails", StreamSlot::kSeek,
                                       StreamFault::Fail(kStreamCode), ERR_SEEK},
                      WriteFailureCase{"seek_elsewhere", StreamSlot::kSeek,
                                       StreamFault::Elsewhere(77), ERR_SEEK}));

// Each record is its own write call, so a fault at call 9 leaves eight records, 1024 bytes. The
// file size follows what was stored, but the page's offset stays 0 because the header is not
// complete.
TEST(WriteFailure, HeaderRecordFailureLeavesTheRecordsBefore) {
  for (int record = 1; record <= 16; ++record) {
    SCOPED_TRACE(testing::Message() << "record " << record);
    MemoryDoc m("", false);
    CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
    m.stream.InjectAt(StreamSlot::kWrite, record, StreamFault::Fail(kStreamCode));
    EXPECT_EQ(RuzIvozPageWrite(page, "xyz", 3), -1);
    EXPECT_EQ(RuzIvozError(m.doc), kStreamCode);
    EXPECT_EQ(m.doc->position, -1);
    EXPECT_EQ(page->data_offset, 0);
    EXPECT_EQ(m.doc->file_size, (record - 1) * 128);
    const std::string header = Header(LaidOutRecords("002544,000000"));
    EXPECT_EQ(m.stream.contents(), header.substr(0, static_cast<std::size_t>(record - 1) * 128));

    EXPECT_EQ(RuzIvozPageWrite(page, "xyz", 3), 3);
    EXPECT_EQ(m.stream.contents(), header + "xyz");
    // The retry starts the header again at offset 0 instead of going on from the failed record, so
    // the records already stored are overwritten and not doubled.
    EXPECT_EQ(m.stream.CallsOf(StreamSlot::kSeek).back().offset, 0);
  }
}

} // namespace
