// Writing a page: the header at the first write, then the host's bytes
// straight to the stream, one write call per call.
#include "cals_fixture.h"
#include "header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cals_test::Header;
using cals_test::LaidOutRecords;
using cals_test::LongOf;
using cals_test::MemoryDoc;
using cals_test::Pattern;
using test_support::StreamSlot;

// Builds the header that a page with unchanged write defaults must produce, width 2544 and length
// 0, for comparison with the stream's contents. The first write on a page emits the header from
// the tags as they then stand, and later writes append data alone. Each write moves the page's
// data offset and the document's file size along. The tests therefore set tags before the first
// write, and check refusals by an unchanged offset and an empty stream log.
std::string DefaultHeader() { return Header(LaidOutRecords("002544,000000")); }

TEST(PageWrite, FirstWriteCarriesTheHeader) {
  MemoryDoc m("", false);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  const std::string data = Pattern(5000);
  m.stream.ClearLog();
  EXPECT_EQ(RuzIvozPageWrite(page, data.data(), 5000), 5000);
  EXPECT_EQ(m.stream.contents(), DefaultHeader() + data);
  EXPECT_EQ(m.doc->file_size, 7048);
  EXPECT_EQ(page->data_offset, 7048);
  auto writes = m.stream.CallsOf(StreamSlot::kWrite);
  // Sixteen calls write the 2048 header bytes and one writes the data in a single piece.
  ASSERT_EQ(writes.size(), 17u);
  EXPECT_EQ(writes.back().count, 5000);
  EXPECT_TRUE(m.stream.CallsOf(StreamSlot::kSeek).empty());
}

TEST(PageWrite, OneWriteCallPerLaterCall) {
  MemoryDoc m("", false);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  // A null pointer is accepted with a count of 0, and the call still writes the header.
  EXPECT_EQ(RuzIvozPageWrite(page, nullptr, 0), 0) << "the header alone";
  EXPECT_EQ(m.stream.contents(), DefaultHeader());
  EXPECT_EQ(page->data_offset, 2048);

  const std::string data = Pattern(70000);
  m.stream.ClearLog();
  std::size_t done = 0;
  // The pieces add up to 70000, and one of them is larger than 16 bits can count.
  for (int32_t piece : {1, 4095, 0, 65536, 368}) {
    EXPECT_EQ(RuzIvozPageWrite(page, data.data() + done, piece), piece);
    done += static_cast<std::size_t>(piece);
  }
  EXPECT_EQ(m.stream.CallsOf(StreamSlot::kWrite).size(), 4u) << "no call for 0 bytes";
  EXPECT_EQ(m.stream.contents(), DefaultHeader() + data);
  EXPECT_EQ(m.doc->file_size, 2048 + 70000);
}

TEST(PageWrite, HeaderKeepsTheAttributesOfTheFirstWrite) {
  MemoryDoc m("", false);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  TagList tags = RuzIvozPageTags(page);
  TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 3300);
  ASSERT_EQ(RuzIvozPageWrite(page, "ab", 2), 2);
  // Too late: the header is already in the stream, and neither the next write nor the close goes
  // back to it. A length must be set before the first write.
  TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 1234);
  ASSERT_EQ(RuzIvozPageWrite(page, "cd", 2), 2);
  RuzIvozPageClose(page);
  EXPECT_EQ(m.stream.contents(), Header(LaidOutRecords("002544,003300")) + "abcd");
}

TEST(PageWrite, NegativeCountIsRefusedBeforeAnything) {
  MemoryDoc m("", false);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  m.stream.ClearLog();
  EXPECT_EQ(RuzIvozPageWrite(page, "x", -1), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_INVALID_ARG);
  EXPECT_TRUE(m.stream.log().empty());
  // An offset of 0 shows that the header has not been written either, so a valid write could still
  // begin the file.
  EXPECT_EQ(page->data_offset, 0);
}

TEST(PageWrite, FileCannotGrowPastTheOffsetRange) {
  MemoryDoc m("", false);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  // The header goes out first, so the refusal below concerns the data alone.
  ASSERT_EQ(RuzIvozPageWrite(page, nullptr, 0), 0);
  // As if the file already held almost 2 GiB.
  page->data_offset = INT32_MAX - 10;
  // Page offset and stream position are moved together, as they would agree after real writes.
  // Eleven more bytes would end at INT32_MAX + 1, one past the largest offset.
  m.doc->position = INT32_MAX - 10;
  m.stream.ClearLog();
  EXPECT_EQ(RuzIvozPageWrite(page, Pattern(11).data(), 11), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_DISK_FULL);
  EXPECT_TRUE(m.stream.log().empty());
  EXPECT_EQ(page->data_offset, INT32_MAX - 10);
}

TEST(PageWrite, WrittenPageReadsBack) {
  MemoryDoc m("", false);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  TagList tags = RuzIvozPageTags(page);
  TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), 1728);
  TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 2200);
  TagSetLong(TagListFind(tags, TAG_ORIENTATION), 4);
  const std::string data = Pattern(12345);
  ASSERT_EQ(RuzIvozPageWrite(page, data.data(), 12345), 12345);
  RuzIvozPageClose(page);
  EXPECT_EQ(RuzIvozDocPageCount(m.doc), 1);

  // The reader has a tag list of its own, so the three values can reach it only through the
  // written header. The file has 14393 bytes, more than one buffer, so reading the data back takes
  // a refill too.
  CalsPage *reader = m.OpenPage(RUZIVOZ_PAGE_READ);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(LongOf(RuzIvozPageTags(reader), TAG_IMAGE_WIDTH), 1728);
  EXPECT_EQ(LongOf(RuzIvozPageTags(reader), TAG_IMAGE_LENGTH), 2200);
  EXPECT_EQ(LongOf(RuzIvozPageTags(reader), TAG_ORIENTATION), 4);
  EXPECT_EQ(cals_test::ReadAll(reader, 4096), data);
}

} // namespace
