// Reading the 16 header records into width, length and orientation.
#include "cals_fixture.h"
#include "header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cals_test::CalsFile;
using cals_test::Header;
using cals_test::LaidOutRecords;
using cals_test::MemoryDoc;
using cals_test::Pattern;

// Feeds altered header records to CalsParseHeader and checks the three tags it fills, its result
// and the state it leaves in the document. Each parse gets fresh tags preset with known values, so
// a tag that the parser left alone can be told from one it set. Tests that look only at the tags
// hand over a string, while those that inspect the buffer or inject stream faults keep their own
// MemoryDoc and pass that. This preset stands for width and length; no case expects it from an
// accepted header.
constexpr intptr_t kUntouched = -7;

struct Parsed {
  int32_t result;
  intptr_t width;
  intptr_t length;
  intptr_t orientation;
};

// Parses file from its start into fresh tags; orientation starts as given.
Parsed Parse(MemoryDoc &m, intptr_t orientation_before = 1) {
  TagList tags = nullptr;
  EXPECT_EQ(TagListCreate(&tags), 0);
  Tag width = TagCreate(TAG_IMAGE_WIDTH, TAG_TYPE_LONG, 0);
  Tag length = TagCreate(TAG_IMAGE_LENGTH, TAG_TYPE_LONG, 0);
  Tag orientation = TagCreate(TAG_ORIENTATION, TAG_TYPE_SHORT, 0);
  EXPECT_EQ(TagListAdd(tags, width), 0);
  EXPECT_EQ(TagListAdd(tags, length), 0);
  EXPECT_EQ(TagListAdd(tags, orientation), 0);
  TagSetLong(width, kUntouched);
  TagSetLong(length, kUntouched);
  TagSetLong(orientation, orientation_before);
  // The parser reads on from the current position, so opening the document must not have moved the
  // stream.
  EXPECT_EQ(m.doc->position, 0);

  Parsed parsed{CalsParseHeader(m.doc, width, length, orientation), 0, 0, 0};
  // The values are copied out before the list is freed, since the tags must not be used after
  // that.
  TagGetLong(width, &parsed.width);
  TagGetLong(length, &parsed.length);
  TagGetLong(orientation, &parsed.orientation);
  TagListFree(tags);
  return parsed;
}

// For callers that need only the parsed values: the document lives no longer than this call.
Parsed Parse(const std::string &file, intptr_t orientation_before = 1) {
  MemoryDoc m(file);
  EXPECT_EQ(m.open_result, 0);
  return Parse(m, orientation_before);
}

// Works on its own copy, so the shared base records stay as they are and calls can be nested to
// change several records. An index past the end grows the vector with empty records in between.
std::vector<std::string> With(std::vector<std::string> records, std::size_t index,
                              const std::string &text) {
  if (records.size() <= index)
    records.resize(index + 1);
  records[index] = text;
  return records;
}

struct HeaderCase {
  const char *name;
  std::vector<std::string> records;
  int32_t result;
  intptr_t width;
  intptr_t length;
  intptr_t orientation;
};

void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.name; }

class HeaderRecords : public ::testing::TestWithParam<HeaderCase> {};

// Checks the values after refused headers too, because a refusal must leave width and length
// untouched.
TEST_P(HeaderRecords, ReadAsTheKeywordTableSays) {
  const HeaderCase &c = GetParam();
  // Orientation 3 before the parse shows where the header leaves it alone.
  Parsed parsed = Parse(Header(c.records) + Pattern(100), 3);
  EXPECT_EQ(parsed.result, c.result);
  EXPECT_EQ(parsed.width, c.width);
  EXPECT_EQ(parsed.length, c.length);
  EXPECT_EQ(parsed.orientation, c.orientation);
}

// The cases change this base by index and rely on its order: identification in record 0, raster
// type in 6, rotation in 7 and size in 8.
const std::vector<std::string> kLaidOut = LaidOutRecords();

std::vector<std::string> Reordered() {
  // The identification stays first; the rest in reverse, spread to 15.
  std::vector<std::string> records(16);
  records[0] = kLaidOut[0];
  // Entry 1 goes to record 15 and entry 2 to record 14, so the rotation (7 to 9) now comes before
  // the raster type (6 to 10). With at most 16 entries the lowest target is 1, and record 0 is
  // never overwritten.
  for (std::size_t i = 1; i < kLaidOut.size(); ++i)
    records[16 - i] = kLaidOut[i];
  return records;
}

// Record 8 loses its keyword first, so that the moved record is the only one that can supply the
// size.
std::vector<std::string> WidthRecordAt(std::size_t index) {
  std::vector<std::string> records = With(kLaidOut, 8, "notes: moved");
  return With(records, index, "rpelcnt: 002544,003300");
}

// Overwrites the record instead of erasing it, which keeps the later records at their places.
std::vector<std::string> Without(std::size_t index) { return With(kLaidOut, index, ""); }

// The size is taken from fixed columns, six for each number with one between them, so "2544  ,
// 3300" passes while an unpadded "2544,3300" does not. A rotation that is none of the known angles
// gives orientation 1, but a missing rotation record keeps the 3 set before the parse. In the last
// case the bad raster type in record 6 does not stop record 7 from setting orientation 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderRecords,
    ::testing::Values(
        HeaderCase{"laid_out", kLaidOut, 0, 2544, 3300, 1},
        HeaderCase{"reordered", Reordered(), 0, 2544, 3300, 1},
        HeaderCase{"size_in_record_11", WidthRecordAt(11), 0, 2544, 3300, 1},
        HeaderCase{"size_in_record_13", WidthRecordAt(13), 0, 2544, 3300, 1},
        HeaderCase{"size_in_record_15", WidthRecordAt(15), 0, 2544, 3300, 1},
        HeaderCase{"spaces_inside_columns", With(kLaidOut, 8, "rpelcnt: 2544  ,  3300"), 0, 2544,
                   3300, 1},
        // Read by column: 25443 wide, 0 high.
        HeaderCase{"no_leading_zeros", With(kLaidOut, 8, "rpelcnt: 2544,3300"), ERR_BAD_FILE,
                   kUntouched, kUntouched, 1},
        HeaderCase{"zero_width", With(kLaidOut, 8, "rpelcnt: 000000,003300"), ERR_BAD_FILE,
                   kUntouched, kUntouched, 1},
        HeaderCase{"no_size", Without(8), ERR_BAD_FILE, kUntouched, kUntouched, 1},
        HeaderCase{"keyword_case_counts", With(kLaidOut, 8, "RPELCNT: 002544,003300"),
                   ERR_BAD_FILE, kUntouched, kUntouched, 1},
        HeaderCase{"last_size_wins", With(kLaidOut, 14, "rpelcnt: 001728,002200"), 0, 1728, 2200,
                   1},
        HeaderCase{"raster_type_2", With(kLaidOut, 6, "rtype: 2"), ERR_BAD_FILE, kUntouched,
                   kUntouched, 1},
        HeaderCase{"raster_type_without_space", With(kLaidOut, 6, "rtype:1"), ERR_BAD_FILE,
                   kUntouched, kUntouched, 1},
        HeaderCase{"no_raster_type", Without(6), ERR_BAD_FILE, kUntouched, kUntouched, 1},
        HeaderCase{"rotation_090", With(kLaidOut, 7, "rorient: 090,270"), 0, 2544, 3300, 2},
        HeaderCase{"rotation_180", With(kLaidOut, 7, "rorient: 180,270"), 0, 2544, 3300, 3},
        HeaderCase{"rotation_270", With(kLaidOut, 7, "rorient: 270,270"), 0, 2544, 3300, 4},
        HeaderCase{"rotation_045", With(kLaidOut, 7, "rorient: 045,270"), 0, 2544, 3300, 1},
        HeaderCase{"rotation_negative_90", With(kLaidOut, 7, "rorient: -90"), 0, 2544, 3300, 1},
        HeaderCase{"rotation_signed_blank_90", With(kLaidOut, 7, "rorient:  +90"), 0, 2544, 3300,
                   2},
        HeaderCase{"rotation_too_large", With(kLaidOut, 7, "rorient: 99999999999999999999270"), 0,
                   2544, 3300, 1},
        HeaderCase{"no_rotation", Without(7), 0, 2544, 3300, 3},
        HeaderCase{"last_rotation_wins", With(kLaidOut, 12, "rorient: 270,270"), 0, 2544, 3300,
                   4},
        // A refused header may already have set the orientation.
        HeaderCase{"refused_after_rotation",
                   With(With(kLaidOut, 7, "rorient: 270,270"), 6, "rtype: 3"), ERR_BAD_FILE,
                   kUntouched, kUntouched, 4}));

TEST(HeaderReader, RotationNumberEndsWithItsRecord) {
  // The digits run to the record's last column; the next record starts with
  // a digit that must not join them (18, not 180).
  std::vector<std::string> records =
      With(kLaidOut, 7, "rorient: " + std::string(117, '0') + "18");
  records = With(records, 8, "0 rpelcnt elsewhere");
  // Record 8 has just been overwritten, so the size moves to record 12; without it the header
  // would be refused.
  records = With(records, 12, "rpelcnt: 002544,003300");
  Parsed parsed = Parse(Header(records) + Pattern(10), 3);
  EXPECT_EQ(parsed.result, 0);
  // 18 is no known angle and gives 1. Had the next record's 0 been joined on, 180 would have given
  // 3.
  EXPECT_EQ(parsed.orientation, 1);
}

TEST(HeaderReader, LongFileLeavesItsFirstDataBytesWaiting) {
  MemoryDoc m(CalsFile(Pattern(20000)));
  ASSERT_EQ(Parse(m).result, 0);
  // The reader takes a full 8192-byte buffer, not just the header. The 6144 bytes behind the 2048
  // of the header are the page's first data, and a change here would make the page skip or repeat
  // them.
  EXPECT_EQ(m.doc->position, 8192);
  EXPECT_EQ(m.doc->buf_offset, 2048);
  EXPECT_EQ(m.doc->buf_left, 6144);
  EXPECT_EQ(m.doc->at_end, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(m.doc->buffer) + 2048, 6144),
            Pattern(20000).substr(0, 6144));
  EXPECT_EQ(m.stream.CallsOf(test_support::StreamSlot::kRead).back().count, 8192);
}

struct SizeCase {
  std::size_t size;
  int32_t result;
};

class HeaderFileSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HeaderFileSize, WholeHeaderNeeded) {
  // With no data the file is exactly the 2048-byte header, so cutting it to the case's size
  // removes header bytes only.
  const std::string file = CalsFile("").substr(0, GetParam().size);
  MemoryDoc m(file);
  ASSERT_EQ(m.open_result, 0);
  Parsed parsed = Parse(m);
  EXPECT_EQ(parsed.result, GetParam().result);
  if (parsed.result == 0) {
    EXPECT_EQ(parsed.width, 2544);
    EXPECT_EQ(m.doc->buf_left, 0); // no data
    EXPECT_EQ(m.doc->at_end, 1);
  } else {
    EXPECT_EQ(parsed.width, kUntouched);
  }
}

// 1280 bytes are ten whole records and include raster type, rotation and size, yet the file is
// refused: all 16 records must be there, not just the useful ones.
INSTANTIATE_TEST_SUITE_P(Sizes, HeaderFileSize,
                         ::testing::Values(SizeCase{2048, 0}, SizeCase{2047, ERR_BAD_FILE},
                                           SizeCase{1280, ERR_BAD_FILE},
                                           SizeCase{9, ERR_BAD_FILE}));

TEST(HeaderReader, StreamFailuresComeBackUnchanged) {
  using test_support::StreamFault;
  using test_support::StreamSlot;
  {
    MemoryDoc m(CalsFile(Pattern(100)));
    m.stream.InjectAt(StreamSlot::kRead, 1, StreamFault::Fail(ERR_READ));
    Parsed parsed = Parse(m);
    EXPECT_EQ(parsed.result, ERR_READ);
    // After a failed read the place of the stream is unknown, and -1 marks that.
    EXPECT_EQ(m.doc->position, -1);
    EXPECT_EQ(m.doc->last_error, 0) << "the reader records nothing";
  }
  {
    // The file itself is complete at 2148 bytes, so the result must name the broken transfer and
    // not ERR_BAD_FILE.
    MemoryDoc m(CalsFile(Pattern(100)));
    m.stream.InjectAt(StreamSlot::kRead, 1, StreamFault::Short(2000));
    EXPECT_EQ(Parse(m).result, ERR_SHORT_TRANSFER);
  }
}

} // namespace
