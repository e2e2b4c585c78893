// Handing out a page's data in pieces of any size through the 8192-byte
// buffer.
#include "cals_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cals_test::CalsFile;
using cals_test::MemoryDoc;
using cals_test::Pattern;
using cals_test::ReadAll;
using test_support::StreamSlot;

// Reads page data through the document's buffer and checks what comes back at its edges. The open
// fills the buffer with the header and the data behind it; a read copies what is left and refills
// until the request is met or the file ends. A request that meets the end returns the smaller
// count, and the next one returns -1 with ERR_END_OF_DATA. Buffer and end mark lie in the
// document, so its pages share them.
TEST(PageRead, WholeRequestStopsAtTheEndOfTheData) {
  // 10000 bytes: 6144 data bytes came with the header, 1808 follow.
  const std::string file = CalsFile(Pattern(10000 - 2048));
  MemoryDoc m(file);
  CalsPage *page = m.OpenPage();
  std::vector<char> out(10000, '#');
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 10000), 7952);
  EXPECT_EQ(std::string(out.data(), 7952), file.substr(2048));
  EXPECT_EQ(out[7952], '#');
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 10000), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 10000), -1);
}

TEST(PageRead, SmallPiecesEndWithTheRemainder) {
  const std::string file = CalsFile(Pattern(10000 - 2048));
  MemoryDoc m(file);
  CalsPage *page = m.OpenPage();
  std::string data;
  char piece[100];
  int32_t got = 0;
  // The loop runs 79 times and stops at the last 52 bytes. The piece that starts at data byte 6100
  // takes 44 bytes from the first buffer and 56 from the next.
  while ((got = RuzIvozPageRead(page, piece, 100)) == 100)
    data.append(piece, 100);
  EXPECT_EQ(got, 52);
  data.append(piece, 52);
  EXPECT_EQ(data, file.substr(2048));
  EXPECT_EQ(RuzIvozPageRead(page, piece, 100), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);
}

TEST(PageRead, HeaderOnlyFileHasNoData) {
  MemoryDoc m(CalsFile(""));
  CalsPage *page = m.OpenPage();
  char byte;
  // The header used up the whole file, so the first read already finds the end instead of
  // returning 0.
  EXPECT_EQ(RuzIvozPageRead(page, &byte, 1), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);
}

TEST(PageRead, CountZero) {
  const std::string data = Pattern(6144 + 500);
  MemoryDoc m(CalsFile(data));
  CalsPage *page = m.OpenPage();
  std::vector<char> out(6144);
  ASSERT_EQ(RuzIvozPageRead(page, out.data(), 6144), 6144);
  const int reads_before = m.stream.Calls(StreamSlot::kRead);
  // The buffer is empty: the zero-byte read refills it first.
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 0), 0);
  EXPECT_EQ(m.stream.Calls(StreamSlot::kRead), reads_before + 1);
  EXPECT_EQ(m.doc->buf_left, 500);
  // With 500 bytes waiting, a zero-byte read returns at once and takes nothing from them.
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 0), 0);
  ASSERT_EQ(RuzIvozPageRead(page, out.data(), 1000), 500);
  EXPECT_EQ(std::string(out.data(), 500), data.substr(6144));
  // At the end of the data even a request for nothing gives -1, so 0 does not mean the end.
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 0), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);
}

TEST(PageRead, OneReadCallPerBufferAndNoSeeks) {
  const std::string data = Pattern(100000);
  MemoryDoc m(CalsFile(data));
  CalsPage *page = m.OpenPage();
  m.stream.ClearLog();
  // Pieces of 3000 do not divide 8192 evenly, so some of them span two buffers; the number of
  // stream reads must not depend on that.
  EXPECT_EQ(ReadAll(page, 3000), data);
  auto reads = m.stream.CallsOf(StreamSlot::kRead);
  // 102048 bytes: the open fetched 8192, the reads fetch the other 93856.
  ASSERT_EQ(reads.size(), 12u);
  for (std::size_t i = 0; i + 1 < reads.size(); ++i)
    EXPECT_EQ(reads[i].count, 8192);
  // What remains for the last read is 93856 - 90112 = 3744 bytes.
  EXPECT_EQ(reads.back().count, 93856 - 11 * 8192);
  EXPECT_TRUE(m.stream.CallsOf(StreamSlot::kSeek).empty());
}

TEST(PageRead, CountAboveTheSignedRangeStopsAtTheEnd) {
  const std::string data = Pattern(9000);
  MemoryDoc m(CalsFile(data));
  CalsPage *page = m.OpenPage();
  // Exactly as large as the data, so a single byte too many would land outside it.
  std::vector<char> out(data.size());
  // Only as many bytes as the data holds are ever written to the destination.
  EXPECT_EQ(RuzIvozPageRead(page, out.data(), 0xFFFFFFFFu), 9000);
  EXPECT_EQ(std::string(out.data(), out.size()), data);
}

TEST(PageRead, PagesOfOneDocumentShareItsBuffer) {
  const std::string data = Pattern(5000);
  MemoryDoc m(CalsFile(data));
  CalsPage *first = m.OpenPage();
  char piece[1000];
  ASSERT_EQ(RuzIvozPageRead(first, piece, 1000), 1000);
  // The second open parses the header again into the shared buffer.
  CalsPage *second = m.OpenPage();
  EXPECT_EQ(ReadAll(second, 700), data);
  // The first page had 4000 bytes left, but the second page's open and reads replaced and used up
  // the buffer, so the first one now finds the end.
  EXPECT_EQ(RuzIvozPageRead(first, piece, 1000), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);
}

} // namespace
