// The header written at a page's first write: byte for byte, one write call
// per record, and never a header whose fields cannot hold the attributes.
#include "cals_fixture.h"
#include "header.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using cals_test::MemoryDoc;
using cals_test::SetRational;
using test_support::StreamSlot;

// Opens a page for writing on an empty in-memory document, sets attributes through its tag list
// and compares the bytes stored by the first write with fixture files or single records. A write
// of zero bytes is enough to produce the header, which lets most tests leave data out. The refusal
// tests go on to look at the stream log and the page's offsets, since a refused header must leave
// everything as it was for the next attempt. Fixtures must be exactly 2048 bytes, the size of 16
// records of 128.
std::string Fixture(const std::string &name) {
  std::string bytes = test_support::ReadBytes(std::filesystem::path(RUZ_FIXTURE_DIR) / name);
  EXPECT_EQ(bytes.size(), 2048u) << name;
  return bytes;
}

// A new file with a page opened for writing; attributes changed by setup.
struct WrittenHeader {
  int32_t result;
  std::string contents;
  int32_t last_error;
};

WrittenHeader WriteHeaderOnly(const std::function<void(TagList)> &setup) {
  MemoryDoc m("", false);
  EXPECT_EQ(m.open_result, 0);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  setup(RuzIvozPageTags(page));
  // Drops the calls made while opening, so that the log holds those of the write alone.
  m.stream.ClearLog();
  // Braced initializers run from left to right, so the contents and the error code are taken after
  // the write. Reordering the members of the struct would break this.
  WrittenHeader written{RuzIvozPageWrite(page, nullptr, 0), m.stream.contents(),
                        m.doc->last_error};
  if (written.result == 0) {
    // Record i must start at 128 * i, the last one at 1920, which rules out gaps, overlaps and
    // records joined into one call.
    auto writes = m.stream.CallsOf(StreamSlot::kWrite);
    EXPECT_EQ(writes.size(), 16u);
    for (std::size_t i = 0; i < writes.size(); ++i) {
      EXPECT_EQ(writes[i].count, 128);
      EXPECT_EQ(writes[i].position, static_cast<int32_t>(128 * i));
    }
  }
  return written;
}

// The length should run one column past the field, so that the comparison also covers the blank
// behind it.
std::string RecordText(const std::string &header, int record, std::size_t length) {
  return header.substr(static_cast<std::size_t>(record) * 128, length);
}

TEST(HeaderWriter, DefaultsGiveTheFixtureHeader) {
  // 2544 x 0, Orientation 1, XResolution 300/1: the write-mode defaults.
  WrittenHeader written = WriteHeaderOnly([](TagList) {});
  ASSERT_EQ(written.result, 0);
  EXPECT_EQ(written.contents, Fixture("header_2544x0_0deg_300dpi.hdr"));
}

// 1016/5 is 203.2 and is rounded up to the 204 of the fixture, and orientation 3 becomes 180
// degrees.
TEST(HeaderWriter, AttributesGiveTheFixtureHeader) {
  WrittenHeader written = WriteHeaderOnly([](TagList tags) {
    TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), 1728);
    TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 2200);
    TagSetLong(TagListFind(tags, TAG_ORIENTATION), 3);
    SetRational(tags, TAG_XRESOLUTION, 1016, 5);
  });
  ASSERT_EQ(written.result, 0);
  EXPECT_EQ(written.contents, Fixture("header_1728x2200_180deg_204dpi.hdr"));
}

struct OrientationCase {
  intptr_t orientation;
  const char *degrees;
};

class WrittenRotation : public ::testing::TestWithParam<OrientationCase> {};

// 17 columns are the 9 of the keyword and its blank, 3 digits, and ",270 " with its blank.
TEST_P(WrittenRotation, DegreesFollowOrientation) {
  WrittenHeader written = WriteHeaderOnly([](TagList tags) {
    TagSetLong(TagListFind(tags, TAG_ORIENTATION), GetParam().orientation);
  });
  ASSERT_EQ(written.result, 0);
  EXPECT_EQ(RecordText(written.contents, 7, 17), std::string("rorient: ") + GetParam().degrees +
                                                     ",270 ");
}

// The angles repeat every four orientations: 5 gives the same as 1, and 8 the same as 4. 0 falls
// just before 1 in that cycle and so also gives 270. None of these is refused.
INSTANTIATE_TEST_SUITE_P(Orientations, WrittenRotation,
                         ::testing::Values(OrientationCase{1, "000"}, OrientationCase{2, "090"},
                                           OrientationCase{3, "180"}, OrientationCase{4, "270"},
                                           OrientationCase{5, "000"}, OrientationCase{8, "270"},
                                           OrientationCase{0, "270"}));

struct DensityCase {
  int32_t numerator;
  int32_t denominator;
  const char *density;
};

class WrittenDensity : public ::testing::TestWithParam<DensityCase> {};

// 14 columns: 9 for the keyword and its blank, 4 digits and one blank.
TEST_P(WrittenDensity, ResolutionRoundedUp) {
  const DensityCase c = GetParam();
  WrittenHeader written = WriteHeaderOnly(
      [&](TagList tags) { SetRational(tags, TAG_XRESOLUTION, c.numerator, c.denominator); });
  ASSERT_EQ(written.result, 0);
  EXPECT_EQ(RecordText(written.contents, 9, 14), std::string("rdensty: ") + c.density + " ");
}

INSTANTIATE_TEST_SUITE_P(Resolutions, WrittenDensity,
                         ::testing::Values(DensityCase{300, 1, "0300"}, DensityCase{1016, 5, "0204"},
                                           DensityCase{600, 2, "0300"}, DensityCase{1, 3, "0001"},
                                           DensityCase{0, 1, "0000"},
                                           DensityCase{9999, 1, "9999"},
                                           DensityCase{INT32_MAX, 300000, "7159"}));

// 999999 is the most that six digits can show, and both numbers are tried at once so that neither
// spills into the other.
TEST(HeaderWriter, LargestFieldValuesAreWritten) {
  WrittenHeader written = WriteHeaderOnly([](TagList tags) {
    TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), 999999);
    TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 999999);
  });
  ASSERT_EQ(written.result, 0);
  EXPECT_EQ(RecordText(written.contents, 8, 23), "rpelcnt: 999999,999999 ");
}

struct RefusedCase {
  const char *name;
  intptr_t width;
  intptr_t length;
  int32_t numerator;
  int32_t denominator;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class RefusedAttributes : public ::testing::TestWithParam<RefusedCase> {};

// Values the fixed-width fields cannot hold: nothing is written, the write
// fails with ERR_INVALID_ARG, and once the attributes are mended the next
// write puts the header in place.
TEST_P(RefusedAttributes, NothingWrittenUntilMended) {
  const RefusedCase c = GetParam();
  MemoryDoc m("", false);
  ASSERT_EQ(m.open_result, 0);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  TagList tags = RuzIvozPageTags(page);
  TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), c.width);
  TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), c.length);
  SetRational(tags, TAG_XRESOLUTION, c.numerator, c.denominator);
  // The log must start empty here, or calls made while opening would count against the refused
  // write.
  m.stream.ClearLog();

  EXPECT_EQ(RuzIvozPageWrite(page, "data", 4), -1);
  EXPECT_EQ(RuzIvozError(m.doc), ERR_INVALID_ARG);
  EXPECT_TRUE(m.stream.CallsOf(StreamSlot::kWrite).empty());
  EXPECT_TRUE(m.stream.contents().empty());
  // The attributes have to be checked before the first record goes out. With position, size and
  // data offset still at 0, the next write knows that the header is due.
  EXPECT_EQ(m.doc->position, 0);
  EXPECT_EQ(m.doc->file_size, 0);
  EXPECT_EQ(page->data_offset, 0);

  // All three attributes go back to their defaults, whichever of them the case had spoiled, so one
  // fixture serves every case.
  TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), 2544);
  TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), 0);
  SetRational(tags, TAG_XRESOLUTION, 300, 1);
  EXPECT_EQ(RuzIvozPageWrite(page, "data", 4), 4);
  // The data appears once: the refused call stored none of its four bytes.
  EXPECT_EQ(m.stream.contents(), Fixture("header_2544x0_0deg_300dpi.hdr") + "data");
}

// Limits are passed by one where possible: 1000000 needs seven digits and 10000 needs five. A
// denominator of zero or below is refused before it could be used to divide.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedAttributes,
    ::testing::Values(RefusedCase{"negative_width", -1, 0, 300, 1},
                      RefusedCase{"width_too_large", 1000000, 0, 300, 1},
                      RefusedCase{"negative_height", 2544, -1, 300, 1},
                      RefusedCase{"height_too_large", 2544, 1000000, 300, 1},
                      RefusedCase{"zero_denominator", 2544, 0, 300, 0},
                      RefusedCase{"negative_denominator", 2544, 0, 300, -1},
                      RefusedCase{"negative_density", 2544, 0, -300, 1},
                      RefusedCase{"density_too_large", 2544, 0, 10000, 1}));

TEST(HeaderWriter, UnreadableAttributeWritesNothing) {
  MemoryDoc m("", false);
  CalsPage *page = m.OpenPage(RUZIVOZ_PAGE_WRITE);
  // With the in-file flag, the orientation's long value is an offset the
  // tag does not have: its read fails.
  ASSERT_EQ(TagSetFlags(page->orientation_tag, TAG_FLAG_IN_FILE), 0);
  intptr_t unused = 0;
  // The expected code is taken from a direct read of the tag, so the test does not depend on which
  // error that is.
  const int32_t code = TagGetLong(page->orientation_tag, &unused);
  ASSERT_LT(code, 0);
  m.stream.ClearLog();
  EXPECT_EQ(RuzIvozPageWrite(page, "data", 4), -1);
  EXPECT_EQ(RuzIvozError(m.doc), code);
  // The whole log is empty, not only its writes: the attributes are read before the stream is
  // touched at all.
  EXPECT_TRUE(m.stream.log().empty());
  EXPECT_EQ(page->data_offset, 0);
}

} // namespace
