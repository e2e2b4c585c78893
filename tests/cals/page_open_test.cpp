// Opening pages for reading and writing, their tag sets, and resetting a
// read page to its first data byte.
#include "cals_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using cals_test::CalsFile;
using cals_test::Header;
using cals_test::LaidOutRecords;
using cals_test::LongOf;
using cals_test::MemoryDoc;
using cals_test::PagesOf;
using cals_test::Pattern;
using cals_test::RationalOf;
using cals_test::ReadAll;
using test_support::StreamFault;
using test_support::StreamSlot;

// Opens pages on in-memory documents and checks the tag list, the page fields, the document's
// error code and its page list, then does the same for resets. A read open rewinds the stream,
// fills the document's buffer and takes the tags from the header found there; a write open puts
// default tags in place and leaves the stream's contents alone. Position, buffer and last error
// belong to the document, so faults are injected and errors cleared just before the call under
// test. This text is the expected value of the software tag in write mode.
constexpr char kSoftware[] = "Corvane Inc., RUZIVOZ Version 5VOD.$Archive: "
                             "/4.1/SRC/ZELIF/RUZIVOZ/RUZIVOZ.CHG $.$Revision: 22 $";

TEST(PageOpen, NumberAboveOneIsRefusedWithoutTrace) {
  MemoryDoc m(CalsFile(Pattern(10)));
  ASSERT_EQ(m.open_result, 0);
  // A value that is neither success nor ERR_BAD_PAGE, so that both clearing and recording an error
  // would show.
  m.doc->last_error = -1;
  CalsPage *page = nullptr;
  EXPECT_EQ(RuzIvozPageOpen(m.doc, &page, 2, RUZIVOZ_PAGE_READ), ERR_BAD_PAGE);
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(RuzIvozError(m.doc), -1);
  EXPECT_TRUE(PagesOf(m.doc).empty());
}

TEST(PageOpen, NumbersUpToOneOpenTheOnePage) {
  // Zero and negative numbers open the same page as 1, and the page keeps the number as it was
  // passed in.
  for (int32_t number : {1, 0, -1, INT32_MIN}) {
    MemoryDoc m(CalsFile(Pattern(10)));
    CalsPage *page = nullptr;
    EXPECT_EQ(RuzIvozPageOpen(m.doc, &page, number, RUZIVOZ_PAGE_READ), 0) << number;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->number, number);
  }
}

TEST(PageOpen, ReadModeTakesTheHeaderAndTheFixedAttributes) {
  std::vector<std::string> records = LaidOutRecords("001728,002200", "090,270");
  records[9] = "rdensty: 0200"; // does not reach XResolution
  const std::string data = Pattern(300);
  // A mode with its three lowest bits clear opens for reading, whatever the higher bits are: 8 and
  // 0xFFFFFFF8 act like 0. The mode is stored unchanged.
  for (uint32_t mode : {0u, 8u, 0xFFFFFFF8u}) {
    MemoryDoc m(Header(records) + data);
    CalsPage *page = m.OpenPage(mode);
    ASSERT_NE(page, nullptr);
    TagList tags = RuzIvozPageTags(page);
    EXPECT_EQ(LongOf(tags, TAG_IMAGE_WIDTH), 1728);
    EXPECT_EQ(LongOf(tags, TAG_IMAGE_LENGTH), 2200);
    // The orientation record "090,270" gives tag value 2. The write defaults start from 1, so a
    // value left at its default would show.
    EXPECT_EQ(LongOf(tags, TAG_ORIENTATION), 2);
    EXPECT_EQ(LongOf(tags, TAG_COMPRESSION), 4);
    EXPECT_EQ(LongOf(tags, TAG_BITS_PER_SAMPLE), 1);
    EXPECT_EQ(LongOf(tags, TAG_SAMPLES_PER_PIXEL), 1);
    EXPECT_EQ(LongOf(tags, TAG_PHOTOMETRIC), 0);
    EXPECT_EQ(RationalOf(tags, TAG_XRESOLUTION), std::make_pair(300, 1));
    EXPECT_EQ(TagListFind(tags, TAG_COLOR_MAP), nullptr);
    EXPECT_EQ(page->mode, mode);
    // The offset is where the next refill starts, not where the data begins: the header's 2048
    // bytes and the 300 data bytes all came in with the open, which makes 2348.
    EXPECT_EQ(page->data_offset, 2348);
    EXPECT_EQ(ReadAll(page, 1000), data) << "mode " << mode;
  }
}

TEST(PageOpen, WriteModeHoldsTheWriteDefaults) {
  // One set bit among the lowest three is enough for write mode; 9 is 8 + 1 and counts through its
  // lowest bit.
  for (uint32_t mode : {1u, 2u, 4u, 7u, 9u}) {
    MemoryDoc m("", false);
    ASSERT_EQ(m.open_result, 0);
    CalsPage *page = m.OpenPage(mode);
    ASSERT_NE(page, nullptr);
    TagList tags = RuzIvozPageTags(page);
    EXPECT_EQ(LongOf(tags, TAG_IMAGE_WIDTH), 2544) << "mode " << mode;
    EXPECT_EQ(LongOf(tags, TAG_IMAGE_LENGTH), 0);
    EXPECT_EQ(LongOf(tags, TAG_SAMPLES_PER_PIXEL), 1);
    EXPECT_EQ(LongOf(tags, TAG_BITS_PER_SAMPLE), 1);
    EXPECT_EQ(LongOf(tags, TAG_COMPRESSION), 4);
    EXPECT_EQ(LongOf(tags, TAG_PHOTOMETRIC), 0);
    EXPECT_EQ(LongOf(tags, TAG_ORIENTATION), 1);
    EXPECT_EQ(RationalOf(tags, TAG_XRESOLUTION), std::make_pair(300, 1));
    Tag software_tag = TagListFind(tags, TAG_SOFTWARE);
    int32_t size = 0;
    ASSERT_EQ(TagGetCount(software_tag, &size), 0);
    // The tag's count includes the terminating zero, as sizeof does for the array, so the buffer
    // below is exactly large enough.
    ASSERT_EQ(size, static_cast<int32_t>(sizeof kSoftware)) << "the text and its zero byte";
    char software[sizeof kSoftware] = {};
    EXPECT_EQ(TagGetData(software_tag, 0, TAG_TYPE_ASCII, size, software), 0);
    EXPECT_STREQ(software, kSoftware);
    Tag color_map = TagListFind(tags, TAG_COLOR_MAP);
    // The tag is in the list without a value, so finding it and reading it have to be checked
    // separately. In read mode the list does not hold it.
    ASSERT_NE(color_map, nullptr);
    intptr_t unused = 0;
    EXPECT_NE(TagGetLong(color_map, &unused), 0) << "tag 320 has no value";
    // The page's handles are the newer tags, the ones a search finds.
    EXPECT_EQ(page->width_tag, TagListFind(tags, TAG_IMAGE_WIDTH));
    EXPECT_EQ(page->compression_tag, TagListFind(tags, TAG_COMPRESSION));
    int32_t flags = -1;
    EXPECT_EQ(TagGetFlags(page->width_tag, &flags), 0);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(page->data_offset, 0);
    EXPECT_TRUE(m.stream.contents().empty()) << "nothing written before the first write";
  }
}

// After a failed open the document's page list must be empty, since a page left there would be
// closed again with the document. The cases are a file without a header, a read that fails, a read
// that delivers too little, and a document already closed.
TEST(PageOpen, FailedOpensLeaveNoPage) {
  {
    // A freshly created, empty file has no header.
    MemoryDoc m("", false);
    CalsPage *page = nullptr;
    EXPECT_EQ(RuzIvozPageOpen(m.doc, &page, 1, RUZIVOZ_PAGE_READ), ERR_BAD_FILE);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(RuzIvozError(m.doc), ERR_BAD_FILE);
    EXPECT_TRUE(PagesOf(m.doc).empty());
  }
  {
    MemoryDoc m(CalsFile(Pattern(10)));
    m.stream.InjectAt(StreamSlot::kRead, 1, StreamFault::Fail(ERR_READ));
    CalsPage *page = nullptr;
    EXPECT_EQ(RuzIvozPageOpen(m.doc, &page, 1, RUZIVOZ_PAGE_READ), ERR_READ);
    EXPECT_EQ(RuzIvozError(m.doc), ERR_READ);
    EXPECT_TRUE(PagesOf(m.doc).empty());
  }
  {
    MemoryDoc m(CalsFile(Pattern(10)));
    // The file has 2058 bytes and the read hands over 100, which is reported as a short transfer
    // and not as a bad header.
    m.stream.InjectAt(StreamSlot::kRead, 1, StreamFault::Short(100));
    CalsPage *page = nullptr;
    EXPECT_EQ(RuzIvozPageOpen(m.doc, &page, 1, RUZIVOZ_PAGE_READ), ERR_SHORT_TRANSFER);
    EXPECT_TRUE(PagesOf(m.doc).empty());
  }
  {
    // A closed document has no stream to read from.
    MemoryDoc m(CalsFile(Pattern(10)));
    RuzIvozDocClose(m.doc);
    m.doc->last_error = 0;
    CalsPage *page = nullptr;
    // Write mode needs no header, as it also opens on an empty file, yet it is refused without a
    // stream.
    EXPECT_EQ(RuzIvozPageOpen(m.doc, &page, 1, RUZIVOZ_PAGE_WRITE), ERR_BAD_HANDLE);
    EXPECT_EQ(RuzIvozError(m.doc), ERR_BAD_HANDLE);
    EXPECT_TRUE(PagesOf(m.doc).empty());
  }
}

TEST(PageOpen, RewindThatFailsOrLandsElsewhereFailsTheOpen) {
  // The seek either returns an error or reports 2048 where 0 was asked for. Both end in ERR_SEEK,
  // so the offset that a seek reports is checked too.
  for (StreamFault fault : {StreamFault::Fail(ERR_SEEK), StreamFault::Elsewhere(2048)}) {
    for (uint32_t mode : {RUZIVOZ_PAGE_READ, RUZIVOZ_PAGE_WRITE}) {
      MemoryDoc m(CalsFile(Pattern(10)));
      // The open has to seek only if the document believes it is away from offset 0; the injected
      // fault needs that seek to act on.
      m.doc->position = 2048; // the stream is not at its start
      m.stream.InjectAt(StreamSlot::kSeek, 1, fault);
      CalsPage *page = nullptr;
      EXPECT_EQ(RuzIvozPageOpen(m.doc, &page, 1, mode), ERR_SEEK);
      EXPECT_EQ(RuzIvozError(m.doc), ERR_SEEK);
      EXPECT_TRUE(PagesOf(m.doc).empty());
      EXPECT_TRUE(m.stream.CallsOf(StreamSlot::kWrite).empty());
    }
  }
}

TEST(PageOpen, TwoPagesShareTheDocumentAndCloseNewestFirst) {
  MemoryDoc m(CalsFile(Pattern(10)));
  CalsPage *first = m.OpenPage();
  CalsPage *second = m.OpenPage();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // New pages go to the front of the list, so closing the second and opening a third gives third,
  // first.
  EXPECT_EQ(PagesOf(m.doc), (std::vector<CalsPage *>{second, first}));
  EXPECT_NE(RuzIvozPageTags(first), RuzIvozPageTags(second));

  RuzIvozPageClose(second);
  EXPECT_EQ(PagesOf(m.doc), (std::vector<CalsPage *>{first}));
  CalsPage *third = m.OpenPage();
  EXPECT_EQ(PagesOf(m.doc), (std::vector<CalsPage *>{third, first}));
  // The document closes the list's first page until none is left; the
  // sanitizer build shows that both are freed.
  EXPECT_EQ(RuzIvozDocClose(m.doc), 0);
  EXPECT_TRUE(PagesOf(m.doc).empty());
}

TEST(PageReset, DataStartsAgainAfterPartialAndFullReads) {
  const std::string data = Pattern(20000);
  MemoryDoc m(CalsFile(data));
  CalsPage *page = m.OpenPage();
  char piece[7000];

  // The open left 8192 - 2048 = 6144 data bytes in the buffer, so 7000 bytes force a refill and
  // the reset has to go back past it.
  ASSERT_EQ(RuzIvozPageRead(page, piece, 7000), 7000);
  // A wrong width is planted so that its return to 2544 proves the header was parsed again.
  TagSetLong(TagListFind(RuzIvozPageTags(page), TAG_IMAGE_WIDTH), 1);
  EXPECT_EQ(RuzIvozPageReset(page), 0);
  EXPECT_EQ(LongOf(RuzIvozPageTags(page), TAG_IMAGE_WIDTH), 2544) << "header read again";
  EXPECT_EQ(page->data_offset, 8192);
  EXPECT_EQ(ReadAll(page, 3000), data);

  EXPECT_EQ(RuzIvozPageRead(page, piece, 1), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);
  // The end of the data has been reached by now; the reset must clear that mark too, or the page
  // would go on answering -1.
  EXPECT_EQ(RuzIvozPageReset(page), 0);
  EXPECT_EQ(ReadAll(page, 7000), data);
}

TEST(PageReset, NoHeaderOnAShortFile) {
  // A header of whole records refused; the page stays open with its width.
  MemoryDoc m(CalsFile(Pattern(5000)));
  CalsPage *page = m.OpenPage();
  m.stream.contents().resize(1280);
  // The document keeps its own file size, so it is shortened along with the contents. Otherwise
  // the reset would meet a short transfer instead of a short file.
  m.doc->file_size = 1280;
  m.doc->last_error = 0;
  EXPECT_EQ(RuzIvozPageReset(page), ERR_BAD_FILE);
  EXPECT_EQ(RuzIvozError(m.doc), 0) << "a reset records nothing";
  EXPECT_EQ(LongOf(RuzIvozPageTags(page), TAG_IMAGE_WIDTH), 2544);
  EXPECT_EQ(PagesOf(m.doc).size(), 1u);
}

TEST(PageReset, FailedResetHandsOutNoHeaderBytes) {
  const std::string data = Pattern(20000);
  MemoryDoc m(CalsFile(data));
  CalsPage *page = m.OpenPage();
  char piece[100];
  ASSERT_EQ(RuzIvozPageRead(page, piece, 100), 100);

  // The failure comes while 6044 data bytes of the earlier fill are still unread. The page must
  // then act as if at its end, handing out neither those nor header bytes, until a later reset
  // succeeds.
  m.stream.InjectAt(StreamSlot::kRead, 1, StreamFault::Fail(ERR_READ));
  EXPECT_EQ(RuzIvozPageReset(page), ERR_READ);
  EXPECT_EQ(RuzIvozPageRead(page, piece, 100), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_END_OF_DATA);

  EXPECT_EQ(RuzIvozPageReset(page), 0);
  EXPECT_EQ(ReadAll(page, 4096), data);
}

} // namespace
