// A CALS file copied through the driver from end to end, on local files:
// read page, write page, the same attributes and the same bytes.
#include "cals_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using cals_test::CalsFile;
using cals_test::LongOf;
using cals_test::Pattern;
using cals_test::RationalOf;
using test_support::TempDir;

// Builds a source file, moves its attributes and data from a reading page to a writing page, and
// compares the target with the source bytes. The three attributes must be set before the first
// write, because that write stores the header. XResolution is not copied: the target keeps the
// write-mode default of 300/1, which has to agree with the source. The target is then reopened to
// check the same values through the reader.
constexpr int32_t kCopiedTags[] = {TAG_IMAGE_WIDTH, TAG_IMAGE_LENGTH, TAG_ORIENTATION};

// The caller frees the result with RuzIvozFree. Failures are only recorded, since the fatal ASSERT
// macros do not compile in a function that returns a value.
CalsDoc *OpenDoc(const std::filesystem::path &path) {
  CalsDoc *doc = nullptr;
  EXPECT_EQ(RuzIvozNew(&doc), 0);
  test_support::SetAsciiName(doc, path.string());
  EXPECT_EQ(RuzIvozDocOpen(doc), 0) << path;
  return doc;
}

class CopyThroughDriver : public ::testing::TestWithParam<std::tuple<std::size_t, uint32_t>> {};

TEST_P(CopyThroughDriver, SameAttributesAndIdenticalData) {
  const std::size_t size = std::get<0>(GetParam());
  const uint32_t piece = std::get<1>(GetParam());
  TempDir dir;
  const std::string data = Pattern(size, static_cast<uint32_t>(size));
  const std::string source_bytes = CalsFile(data, "001728,002200", "090,270");
  test_support::WriteBytes(dir / "source.cal", source_bytes);

  CalsDoc *source = OpenDoc(dir / "source.cal");
  CalsDoc *target = OpenDoc(dir / "target.cal");
  ASSERT_EQ(RuzIvozDocPageCount(target), 0) << "created";
  CalsPage *reader = nullptr, *writer = nullptr;
  ASSERT_EQ(RuzIvozPageOpen(source, &reader, 1, RUZIVOZ_PAGE_READ), 0);
  ASSERT_EQ(RuzIvozPageOpen(target, &writer, 1, RUZIVOZ_PAGE_WRITE), 0);
  for (int32_t id : kCopiedTags)
    TagSetLong(TagListFind(RuzIvozPageTags(writer), id), LongOf(RuzIvozPageTags(reader), id));

  std::vector<char> buffer(piece);
  int32_t got = 0;
  bool wrote = false;
  // Only a negative result ends the loop: 6145 bytes in pieces of 1000 come as six full pieces,
  // one of 145, then -1.
  while ((got = RuzIvozPageRead(reader, buffer.data(), piece)) >= 0) {
    ASSERT_EQ(RuzIvozPageWrite(writer, buffer.data(), got), got);
    wrote = true;
  }
  // A failed read also returns -1, so the code has to show that the data really ended.
  EXPECT_EQ(RuzIvozError(source), ERR_END_OF_DATA);
  if (!wrote) { // an empty page still gets its header
    ASSERT_EQ(RuzIvozPageWrite(writer, nullptr, 0), 0);
  }
  RuzIvozPageClose(reader);
  RuzIvozPageClose(writer);
  RuzIvozFree(source);
  RuzIvozFree(target);

  EXPECT_EQ(test_support::ReadBytes(dir / "target.cal"), source_bytes);

  CalsDoc *copy = OpenDoc(dir / "target.cal");
  CalsPage *page = nullptr;
  ASSERT_EQ(RuzIvozPageOpen(copy, &page, 1, RUZIVOZ_PAGE_READ), 0);
  TagList tags = RuzIvozPageTags(page);
  EXPECT_EQ(LongOf(tags, TAG_IMAGE_WIDTH), 1728);
  EXPECT_EQ(LongOf(tags, TAG_IMAGE_LENGTH), 2200);
  EXPECT_EQ(LongOf(tags, TAG_ORIENTATION), 2);
  EXPECT_EQ(RationalOf(tags, TAG_XRESOLUTION), std::make_pair(300, 1));
  EXPECT_EQ(cals_test::ReadAll(page, 8192), data);
  RuzIvozFree(copy);
}

// The first 8192-byte buffer holds 2048 header bytes and 6144 data bytes, so the sizes straddle
// that edge.
INSTANTIATE_TEST_SUITE_P(Sizes, CopyThroughDriver,
                         ::testing::Combine(::testing::Values(0, 1, 6143, 6144, 6145, 8192,
                                                              100000),
                                            ::testing::Values(1000u, 65536u)));

} // namespace
