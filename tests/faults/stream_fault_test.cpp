// A whole read and a whole write of a file through a stream table whose
// k-th call of one slot fails, comes short or lands elsewhere, for every k
// up to the last call the job makes. A job retries a page read or write
// that reported a failure, as a host may. Every run must end in a reported
// failure or with what a clean run gives; each failure must leave the state
// that documents and pages promise after it; and no stream stays open.
#include "memory_stream.h"
#include "records.h"
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "vezavoru/vezavoru.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::MemoryStream;
using test_support::StreamFault;
using test_support::StreamSlot;

constexpr int32_t kStreamCode = ERR_LOCKED; // what a failing slot returns
constexpr int kMostRetries = 3;
constexpr int kMostCalls = 400;

struct FaultCase {
  const char *name;
  StreamSlot slot;
  StreamFault fault;
};

// How a job ended: the code of the step it could not get past (0 when it
// got through), what it produced, and the failures it retried.
struct Outcome {
  int32_t failure = 0;
  std::string produced;
  int retried = 0;
};

// Bytes that differ from one offset to the next, so that a misplaced piece shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char &byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string Record(const std::string &text) {
  std::string record = text;
  record.resize(128, ' ');
  return record;
}

std::string CalsFile(const std::string &data) {
  const char *texts[] = {"srcdocid: NONE", "rtype: 1", "rorient: 090,270",
                         "rpelcnt: 001728,002200", "rdensty: 0200"};
  std::string file;
  for (const char *text : texts)
    file += Record(text);
  while (file.size() < 2048)
    file += Record("");
  return file + data;
}

const std::string &ReadData() {
  static const std::string data = Pattern(30000);
  return data;
}

CalsDoc *NewDocument(MemoryStream &stream, int32_t open_flags) {
  CalsDoc *doc = nullptr;
  EXPECT_EQ(RuzIvozNew(&doc), 0);
  test_support::SetAsciiName(doc, stream.ascii_name());
  test_support::SetDocLong(doc, TAG_OPEN_FLAGS, open_flags);
  IOFuncs table = MemoryStream::Table();
  RuzIvozSetIOFns(doc, &table);
  return doc;
}

// After a failed document open: the code is recorded, and a stream that
// opened is held (with the buffer) until the document is closed.
void ExpectFailedOpen(CalsDoc *doc, const MemoryStream &stream, int32_t code) {
  EXPECT_EQ(RuzIvozError(doc), code);
  EXPECT_EQ(doc->handle >= 0, stream.is_open());
  if (stream.is_open()) {
    EXPECT_NE(doc->buffer, nullptr);
  }
}

// After a failed page open: the code is recorded and no page is left.
void ExpectFailedPageOpen(CalsDoc *doc, int32_t code) {
  EXPECT_EQ(RuzIvozError(doc), code);
  EXPECT_EQ(doc->pages.next, &doc->pages);
}

// After a page read returned -1: the page's cursor did not move, so that
// the next read fetches the same bytes; position holds what a failed seek
// returned, or -1 after a failed read.
void ExpectFailedRead(CalsDoc *doc, CalsPage *page, int32_t cursor_before,
                      const MemoryStream &stream) {
  const int32_t code = RuzIvozError(doc);
  EXPECT_EQ(page->data_offset, cursor_before);
  if (code == ERR_SEEK) {
    EXPECT_EQ(doc->position, stream.CallsOf(StreamSlot::kSeek).back().result);
  } else if (code == kStreamCode) {
    EXPECT_EQ(doc->position, -1);
  }
  else {
    EXPECT_EQ(code, ERR_SHORT_TRANSFER);
  }
}

// After a page write returned -1: position is unknown (-1) and the page's
// cursor did not move, so that the next write seeks back and does it all
// again, the header included when it was not stored whole.
void ExpectFailedWrite(CalsDoc *doc, CalsPage *page, int32_t cursor_before) {
  const int32_t code = RuzIvozError(doc);
  EXPECT_TRUE(code == kStreamCode || code == ERR_DISK_FULL || code == ERR_SEEK) << code;
  EXPECT_EQ(doc->position, -1);
  EXPECT_EQ(page->data_offset, cursor_before);
}

// Opens the file, reads its page whole in pieces, resets the page and
// reads its first bytes again. Produces the data read, then the data read
// after the reset.
Outcome ReadJob(MemoryStream &stream) {
  Outcome outcome;
  CalsDoc *doc = NewDocument(stream, 0);
  CalsPage *page = nullptr;
  auto end = [&](int32_t failure) {
    outcome.failure = failure;
    RuzIvozFree(doc);
    EXPECT_FALSE(stream.is_open());
    return outcome;
  };

  int32_t result = RuzIvozDocOpen(doc);
  if (result != 0) {
    ExpectFailedOpen(doc, stream, result);
    return end(result);
  }
  result = RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ);
  if (result != 0) {
    ExpectFailedPageOpen(doc, result);
    return end(result);
  }
  std::vector<char> piece(3000);
  for (int retries = 0;;) {
    const int32_t cursor = page->data_offset;
    const int32_t got = RuzIvozPageRead(page, piece.data(), 3000);
    if (got >= 0) {
      outcome.produced.append(piece.data(), static_cast<std::size_t>(got));
      continue;
    }
    if (RuzIvozError(doc) == ERR_END_OF_DATA)
      break;
    ExpectFailedRead(doc, page, cursor, stream);
    ++outcome.retried;
    if (++retries > kMostRetries)
      return end(RuzIvozError(doc));
  }

  // A failed reset records nothing and keeps the page's attributes.
  const int32_t error_before = RuzIvozError(doc);
  result = RuzIvozPageReset(page);
  if (result != 0) {
    EXPECT_EQ(RuzIvozError(doc), error_before);
    intptr_t width = 0;
    TagGetLong(TagListFind(RuzIvozPageTags(page), TAG_IMAGE_WIDTH), &width);
    EXPECT_EQ(width, 1728);
    ++outcome.retried;
    result = RuzIvozPageReset(page);
    if (result != 0)
      return end(result);
  }
  outcome.produced += '|';
  const int32_t got = RuzIvozPageRead(page, piece.data(), 3000);
  if (got < 0)
    return end(RuzIvozError(doc));
  outcome.produced.append(piece.data(), static_cast<std::size_t>(got));
  EXPECT_EQ(RuzIvozPageClose(page), 0);
  return end(0);
}

// Creates the file and writes a page of set attributes in pieces, reading
// the header's first bytes back between them as a tag's data in the file,
// so that every write seeks back first. Produces the file.
Outcome WriteJob(MemoryStream &stream) {
  Outcome outcome;
  CalsDoc *doc = NewDocument(stream, OPEN_CREATE_IF_MISSING | STREAM_ACCESS_READ_WRITE);
  CalsPage *page = nullptr;
  auto end = [&](int32_t failure) {
    outcome.failure = failure;
    RuzIvozFree(doc);
    EXPECT_FALSE(stream.is_open());
    outcome.produced = stream.contents();
    return outcome;
  };

  int32_t result = RuzIvozDocOpen(doc);
  if (result != 0) {
    ExpectFailedOpen(doc, stream, result);
    return end(result);
  }
  result = RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_WRITE);
  if (result != 0) {
    ExpectFailedPageOpen(doc, result);
    return end(result);
  }
  TagList tags = RuzIvozPageTags(page);
  TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), 1728);
  TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 2200);
  TagSetLong(TagListFind(tags, TAG_ORIENTATION), 3);
  const int32_t resolution[2] = {204, 1};
  TagSetData(TagListFind(tags, TAG_XRESOLUTION), 0, TAG_TYPE_RATIONAL, 1, resolution);

  Tag in_file = TagCreate(40000, TAG_TYPE_LONG, TAG_FLAG_IN_FILE);
  TagListAdd(tags, in_file);
  TagSetLong(in_file, 0);

  const std::string data = Pattern(20000);
  std::size_t done = 0;
  for (int32_t count : {0, 3000, 1, 9000, 7999}) {
    for (int retries = 0;; ++retries) {
      const int32_t cursor = page->data_offset;
      result = RuzIvozPageWrite(page, data.data() + done, count);
      if (result >= 0)
        break;
      ExpectFailedWrite(doc, page, cursor);
      ++outcome.retried;
      if (retries == kMostRetries)
        return end(RuzIvozError(doc));
    }
    EXPECT_EQ(result, count);
    done += static_cast<std::size_t>(count);

    char id[9] = {};
    result = RuzIvozPageGetData(page, in_file, 0, 0, 9, id);
    if (result != 0) { // recorded, and may be tried again
      EXPECT_EQ(RuzIvozError(doc), result);
      ++outcome.retried;
      result = RuzIvozPageGetData(page, in_file, 0, 0, 9, id);
      if (result != 0)
        return end(result);
    }
    EXPECT_EQ(std::string(id, 9), "srcdocid:");
  }
  EXPECT_EQ(RuzIvozPageClose(page), 0);
  EXPECT_EQ(RuzIvozDocPageCount(doc), 1);
  return end(0);
}

using Job = Outcome (*)(MemoryStream &);

struct JobCase {
  const char *name;
  Job job;
  std::string initial; // the stream's contents; empty means it does not exist yet
  std::vector<FaultCase> faults;
};

void PrintTo(const JobCase &c, std::ostream *os) { *os << c.name; }

class FaultAtEveryCall : public ::testing::TestWithParam<JobCase> {};

TEST_P(FaultAtEveryCall, EndsReportedOrAsACleanRunEnds) {
  const JobCase &c = GetParam();
  Outcome clean;
  {
    MemoryStream stream(c.initial, !c.initial.empty());
    clean = c.job(stream);
  }
  ASSERT_EQ(clean.failure, 0);
  ASSERT_EQ(clean.retried, 0);

  for (const FaultCase &f : c.faults) {
    int reported = 0;
    int k = 1;
    for (; k <= kMostCalls; ++k) {
      SCOPED_TRACE(testing::Message() << f.name << " at call " << k);
      MemoryStream stream(c.initial, !c.initial.empty());
      stream.InjectAt(f.slot, k, f.fault);
      const Outcome outcome = c.job(stream);
      if (stream.Calls(f.slot) < k) { // the job ended before the k-th call
        EXPECT_EQ(outcome.failure, 0);
        EXPECT_EQ(outcome.produced, clean.produced);
        break;
      }
      EXPECT_LE(outcome.failure, 0);
      if (outcome.failure == 0) {
        EXPECT_EQ(outcome.produced, clean.produced) << "a failure went unreported";
      }
      if (outcome.failure != 0 || outcome.retried != 0)
        ++reported;
    }
    EXPECT_LE(k, kMostCalls) << f.name;
    if (f.slot != StreamSlot::kClose) { // a failing close is not reported
      EXPECT_GT(reported, 0) << f.name << ": no fault was ever reported";
    }
  }
}

const std::vector<FaultCase> kCommonFaults = {
    {"close_fails", StreamSlot::kClose, StreamFault::Fail(kStreamCode)},
    {"seek_fails", StreamSlot::kSeek, StreamFault::Fail(kStreamCode)},
    // A size query that lands at 3 reports a file too short to be one.
    {"seek_elsewhere", StreamSlot::kSeek, StreamFault::Elsewhere(3)},
};

std::vector<FaultCase> With(std::vector<FaultCase> more) {
  more.insert(more.begin(), kCommonFaults.begin(), kCommonFaults.end());
  return more;
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, FaultAtEveryCall,
    ::testing::Values(
        JobCase{"read", ReadJob, CalsFile(ReadData()),
                With({{"open_fails", StreamSlot::kOpen, StreamFault::Fail(kStreamCode)},
                      {"read_fails", StreamSlot::kRead, StreamFault::Fail(kStreamCode)},
                      {"read_short", StreamSlot::kRead, StreamFault::Short(100)}})},
        JobCase{"write", WriteJob, std::string(),
                With({{"create_fails", StreamSlot::kCreate, StreamFault::Fail(kStreamCode)},
                      {"write_fails", StreamSlot::kWrite, StreamFault::Fail(kStreamCode)},
                      {"write_short", StreamSlot::kWrite, StreamFault::Short(5)}})}),
    [](const ::testing::TestParamInfo<JobCase> &info) { return std::string(info.param.name); });

} // namespace
