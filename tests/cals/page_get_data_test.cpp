// Tag values from the tag library, or from the file when the tag says that
// its data lies there.
#include "cals_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cals_test::CalsFile;
using cals_test::InFileTag;
using cals_test::MemoryDoc;
using cals_test::Pattern;
using test_support::StreamFault;
using test_support::StreamSlot;

// Compares two ways a page's tag value is fetched: a plain tag is passed on to the tag library,
// while a tag made by InFileTag gives an offset, and its bytes are read from the document's
// stream. That second path moves the document's one stream position, which page reads also depend
// on. The tests therefore mix both kinds of read, inject stream faults, and check that page data
// still comes out whole afterwards.
TEST(PageGetData, PlainTagsAreAnsweredByTheTagLibrary) {
  MemoryDoc m(CalsFile(Pattern(10)));
  CalsPage *page = m.OpenPage();
  // Cleared here so that the checks at the end cover just the calls below, not the open.
  m.doc->last_error = 0;
  m.stream.ClearLog();
  int32_t mine[2] = {0, 0}, library[2] = {0, 0};
  EXPECT_EQ(RuzIvozPageGetData(page, page->xresolution_tag, 0, TAG_TYPE_RATIONAL, 1, mine),
            TagGetData(page->xresolution_tag, 0, TAG_TYPE_RATIONAL, 1, library));
  EXPECT_EQ(mine[0], 300);
  EXPECT_EQ(mine[1], 1);
  // A request the library refuses comes back with the library's own code.
  const int32_t refused = TagGetData(page->xresolution_tag, 5, TAG_TYPE_RATIONAL, 1, library);
  // Without a nonzero code here the comparison below could pass on two successes.
  ASSERT_NE(refused, 0);
  EXPECT_EQ(RuzIvozPageGetData(page, page->xresolution_tag, 5, TAG_TYPE_RATIONAL, 1, mine),
            refused);
  EXPECT_EQ(RuzIvozError(m.doc), 0);
  EXPECT_TRUE(m.stream.log().empty());
}

TEST(PageGetData, InFileDataIsReadAndThePageReadGoesOn) {
  const std::string file = CalsFile(Pattern(30000));
  MemoryDoc m(file);
  CalsPage *page = m.OpenPage();
  char first[100];
  ASSERT_EQ(RuzIvozPageRead(page, first, 100), 100);

  Tag tag = InFileTag(page, 4096);
  char bytes[20];
  // Index and count are both in bytes, even for TAG_TYPE_SHORT: the read starts at 4096 + 10 =
  // 4106 and takes 20 bytes, leaving the position at 4126.
  EXPECT_EQ(RuzIvozPageGetData(page, tag, 10, TAG_TYPE_SHORT, 20, bytes), 0);
  EXPECT_EQ(std::string(bytes, 20), file.substr(4106, 20));
  EXPECT_EQ(m.doc->position, 4126);

  // The buffer still holds the page's next bytes, and the next refill seeks
  // back to the page's cursor.
  std::string rest = cals_test::ReadAll(page, 5000);
  EXPECT_EQ(rest, file.substr(2048 + 100));
  auto seeks = m.stream.CallsOf(StreamSlot::kSeek);
  ASSERT_FALSE(seeks.empty());
  // The open had fetched file bytes 0 to 8191, so the next refill belongs at 8192, not at 4126
  // where the tag read stopped.
  EXPECT_EQ(seeks.back().offset, 8192);
}

TEST(PageGetData, FailuresOfTheInFileRead) {
  struct Case {
    StreamSlot slot;
    StreamFault fault;
    int32_t code;
    // After a failed call the position is unknown and held as -1. A short read still counts the
    // full request, 4106 + 20 = 4126.
    int32_t position;
  };
  for (Case c : {Case{StreamSlot::kSeek, StreamFault::Fail(ERR_SEEK), ERR_SEEK, -1},
                 Case{StreamSlot::kSeek, StreamFault::Elsewhere(4000), ERR_SEEK, -1},
                 Case{StreamSlot::kRead, StreamFault::Fail(ERR_READ), ERR_READ, -1},
                 Case{StreamSlot::kRead, StreamFault::Short(5), ERR_SHORT_TRANSFER, 4126}}) {
    const std::string file = CalsFile(Pattern(30000));
    MemoryDoc m(file);
    CalsPage *page = m.OpenPage();
    Tag tag = InFileTag(page, 4096);
    m.stream.InjectAt(c.slot, 1, c.fault);
    char bytes[20];
    EXPECT_EQ(RuzIvozPageGetData(page, tag, 10, 0, 20, bytes), c.code);
    EXPECT_EQ(RuzIvozError(m.doc), c.code);
    EXPECT_EQ(m.doc->position, c.position);
    // The next call seeks again and succeeds; the page's data is intact.
    EXPECT_EQ(RuzIvozPageGetData(page, tag, 10, 0, 20, bytes), 0);
    EXPECT_EQ(std::string(bytes, 20), file.substr(4106, 20));
    EXPECT_EQ(cals_test::ReadAll(page, 4096), file.substr(2048));
  }
}

TEST(PageGetData, OffsetsOutsideTheStreamAreRefused) {
  MemoryDoc m(CalsFile(Pattern(100)));
  CalsPage *page = m.OpenPage();
  char bytes[4];
  struct Case {
    intptr_t offset;
    int32_t index;
    int32_t count;
  };
  // The sums are 100 - 101 = -1, then -1, then INT32_MAX + 1, which no 32-bit offset holds; the
  // last case has a valid offset but a negative count.
  for (Case c : {Case{100, -101, 4}, Case{-1, 0, 4}, Case{INT32_MAX, 1, 4}, Case{100, 0, -1}}) {
    m.stream.ClearLog();
    m.doc->last_error = 0;
    Tag tag = InFileTag(page, c.offset);
    EXPECT_EQ(RuzIvozPageGetData(page, tag, c.index, 0, c.count, bytes), ERR_INVALID_ARG);
    EXPECT_EQ(RuzIvozError(m.doc), ERR_INVALID_ARG);
    EXPECT_TRUE(m.stream.CallsOf(StreamSlot::kRead).empty());
  }
}

} // namespace
