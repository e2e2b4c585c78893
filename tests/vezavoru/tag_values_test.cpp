// Values of single tags: every type stored and read back, the two text
// forms, the long value, the flag rules, bounds, and the codes of bad calls.
#include "holders.h"
#include "vezavoru/vezavoru.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using test_support::NewTag;
using test_support::TagHolder;

namespace {

// Largest int32_t, used as an index or count so that index plus count would overflow if it were
// added in 32 bits.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Copies the raw bytes, so that arrays of different element types fit into one table and compare
// alike.
std::vector<unsigned char> Bytes(const void *data, std::size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

int32_t Flags(Tag tag) {
  // Starts at a value that no check below expects, so a getter that reports success without
  // writing is noticed.
  int32_t flags = -1;
  EXPECT_EQ(TagGetFlags(tag, &flags), 0);
  return flags;
}

int32_t Count(Tag tag) {
  int32_t count = -1;
  EXPECT_EQ(TagGetCount(tag, &count), 0);
  return count;
}

// The size comes from TagGetCount, which for a text counts bytes, including a stored zero.
std::string AsciiText(Tag tag) {
  std::string text(static_cast<std::size_t>(Count(tag)), '?');
  EXPECT_EQ(TagGetData(tag, 0, TAG_TYPE_ASCII, static_cast<int32_t>(text.size()), &text[0]), 0);
  return text;
}

// Buffers begin one byte into their vectors, at an odd address. The library therefore has to copy
// bytes rather than read 16-bit or 32-bit elements in place.
TEST(TagValues, EveryTypeRoundTripsThroughUnalignedBuffers) {
  const uint16_t shorts[] = {0, 1, 65535};
  // The smallest value, a negative one and one too big for 16 bits would expose a long that is
  // narrowed or loses its sign.
  const int32_t longs[] = {std::numeric_limits<int32_t>::min(), -1, 0xC0000};
  const int32_t rationals[] = {300, 1, -7, 2}; // two pairs
  const char ascii[] = {'a', '\0', 'b'};
  // The last two units form a surrogate pair, a single character. The text still counts as 4
  // units, and TagGetCount reports 8 bytes.
  const char16_t units[] = {u'd', 0x00E9, 0xD83D, 0xDE00};
  const struct {
    int32_t type;
    int32_t count;
    std::vector<unsigned char> data;
    int32_t reported_count; // bytes for a text
  } cases[] = {
      {TAG_TYPE_SHORT, 3, Bytes(shorts, sizeof shorts), 3},
      {TAG_TYPE_LONG, 3, Bytes(longs, sizeof longs), 3},
      {TAG_TYPE_RATIONAL, 2, Bytes(rationals, sizeof rationals), 2},
      {TAG_TYPE_ASCII, 3, Bytes(ascii, sizeof ascii), 3},
      {TAG_TYPE_UNDEFINED, 4, Bytes(units, sizeof units), 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    TagHolder tag = NewTag(c.type);
    // The spare byte makes room for the shift by one.
    std::vector<unsigned char> source(c.data.size() + 1);
    std::memcpy(source.data() + 1, c.data.data(), c.data.size());
    ASSERT_EQ(TagSetData(tag.get(), 0, c.type, c.count, source.data() + 1), 0);

    std::vector<unsigned char> read(c.data.size() + 1);
    ASSERT_EQ(TagGetData(tag.get(), 0, c.type, c.count, read.data() + 1), 0);
    // Skips the spare byte, so only the data that was read is compared.
    EXPECT_EQ(std::vector<unsigned char>(read.begin() + 1, read.end()), c.data);
    EXPECT_EQ(Count(tag.get()), c.reported_count);
  }
}

TEST(TagText, AsciiCountZeroTakesTheTextThroughItsZeroByte) {
  // The zero in the middle separates the two ways of counting: count 0 stops after it and stores 5
  // bytes, while count 8 stores past it.
  const char text[] = "abcd\0ef"; // 8 bytes with the final zero
  const struct {
    int32_t count;
    std::string stored;
  } cases[] = {
      // Each text is shorter than the one before: a store replaces the text whole.
      {8, std::string(text, 8)},
      {0, std::string("abcd\0", 5)},
      {2, "ab"}, // exactly N bytes, no zero added
  };
  // One tag serves all the cases, so leftovers of a longer text would show up in the next, shorter
  // one.
  TagHolder tag = NewTag(TAG_TYPE_ASCII);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_ASCII, c.count, text), 0);
    EXPECT_EQ(AsciiText(tag.get()), c.stored);
  }
}

TEST(TagText, Utf16TextSetsTheFlagAndCountsItsUnits) {
  const char16_t name[] = u"d\u00e9p\u00f4t"; // five units and a zero
  TagHolder tag = NewTag(TAG_TYPE_ASCII, 1);
  // Storing an ASCII text first makes the next store switch the form of a tag that already has a
  // value.
  ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_ASCII, 0, "old name"), 0);

  ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_UNDEFINED, 0, name), 0);
  // The store adds the UTF-16 bit and leaves the caller's bit 1 in place.
  EXPECT_EQ(Flags(tag.get()), 1 | TAG_FLAG_UTF16);
  int32_t units = -1;
  EXPECT_EQ(ZeltTagUnicodeGetCount(tag.get(), &units), 0);
  // Count 0 takes the text through its zero unit: five characters and the zero give 6 units, which
  // TagGetCount reports as 12 bytes.
  EXPECT_EQ(units, 6);
  EXPECT_EQ(Count(tag.get()), 12);
  char16_t read[6] = {};
  ASSERT_EQ(TagGetData(tag.get(), 0, TAG_TYPE_UNDEFINED, 6, read), 0);
  EXPECT_EQ(std::u16string(read, 6), std::u16string(name, 6));
  // Index and count are in units for a UTF-16 text: starting at unit 2 skips the first two letters
  // and reads the last three.
  ASSERT_EQ(TagGetData(tag.get(), 2, TAG_TYPE_UNDEFINED, 3, read), 0);
  EXPECT_EQ(std::u16string(read, 3), u"p\u00f4t");
  char byte = 0;
  // A text can be read only in the form it is held in; it is not converted to ASCII.
  EXPECT_EQ(TagGetData(tag.get(), 0, TAG_TYPE_ASCII, 1, &byte), ERR_TAG_TYPE);

  // An explicit count takes just those units.
  ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_UNDEFINED, 5, name), 0);
  EXPECT_EQ(ZeltTagUnicodeGetCount(tag.get(), &units), 0);
  EXPECT_EQ(units, 5);

  // Back to ASCII: the flag goes, and so does the unit count.
  ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_ASCII, 0, "plan.cal"), 0);
  EXPECT_EQ(Flags(tag.get()), 1);
  EXPECT_EQ(ZeltTagUnicodeGetCount(tag.get(), &units), ERR_TAG_TYPE);
  EXPECT_EQ(AsciiText(tag.get()), std::string("plan.cal", 9));
}

TEST(TagFlags, Utf16BitAlwaysTellsHowTheTextIsHeld) {
  // The bit describes a text, so a number tag cannot be created with it, nor be given it later.
  EXPECT_EQ(TagCreate(TAG_ORIENTATION, TAG_TYPE_SHORT, TAG_FLAG_UTF16), nullptr);
  TagHolder number = NewTag(TAG_TYPE_LONG);
  EXPECT_EQ(TagSetFlags(number.get(), TAG_FLAG_UTF16), ERR_TAG_TYPE);

  TagHolder text = NewTag(TAG_TYPE_ASCII);
  // Without a text the bit is the caller's; the other bits always are.
  const int32_t others = TAG_FLAG_IN_FILE | 1;
  ASSERT_EQ(TagSetFlags(text.get(), TAG_FLAG_UTF16 | others), 0);
  // The tag holds no text yet, so the bit could be set freely. Storing an ASCII text now clears
  // that bit alone and keeps the others.
  ASSERT_EQ(TagSetData(text.get(), 0, TAG_TYPE_ASCII, 0, "a"), 0);
  EXPECT_EQ(Flags(text.get()), others);
  // With an ASCII text present the bit would contradict the data, so the call is refused and
  // changes none of the flags.
  EXPECT_EQ(TagSetFlags(text.get(), TAG_FLAG_UTF16), ERR_TAG_TYPE);
  EXPECT_EQ(Flags(text.get()), others);

  ASSERT_EQ(TagSetData(text.get(), 0, TAG_TYPE_UNDEFINED, 0, u"a"), 0);
  // The reverse case: flags without the bit are refused while the text is UTF-16.
  EXPECT_EQ(TagSetFlags(text.get(), 0), ERR_TAG_TYPE);
  EXPECT_EQ(TagSetFlags(text.get(), TAG_FLAG_UTF16), 0);
  // TagSetFlags replaces the whole set, so the in-file bit and bit 1 are gone because the call did
  // not pass them.
  EXPECT_EQ(Flags(text.get()), TAG_FLAG_UTF16);
}

TEST(TagLong, IsElementZeroOfShortAndLongTags) {
  TagHolder longs = NewTag(TAG_TYPE_LONG);
  const int32_t three[] = {5, 6, 7};
  ASSERT_EQ(TagSetData(longs.get(), 0, TAG_TYPE_LONG, 3, three), 0);
  // Writes element 0 only; the read below finds 9, 6, 7, so the count and the other elements stay.
  ASSERT_EQ(TagSetLong(longs.get(), 9), 0);
  intptr_t value = 0;
  EXPECT_EQ(TagGetLong(longs.get(), &value), 0);
  EXPECT_EQ(value, 9);
  int32_t words[3] = {};
  ASSERT_EQ(TagGetData(longs.get(), 0, TAG_TYPE_LONG, 3, words), 0);
  EXPECT_EQ(std::vector<int32_t>(words, words + 3), (std::vector<int32_t>{9, 6, 7}));

  TagHolder shorts = NewTag(TAG_TYPE_SHORT);
  // On a tag without a value this creates the first element, so the count becomes 1.
  ASSERT_EQ(TagSetLong(shorts.get(), 0x4949), 0);
  EXPECT_EQ(Count(shorts.get()), 1);
  // A short is unsigned and holds 0 to 65535. These are the nearest values on either side, and a
  // refused one must leave the old value.
  for (intptr_t too_wide : {intptr_t{-1}, intptr_t{65536}}) {
    EXPECT_EQ(TagSetLong(shorts.get(), too_wide), ERR_TAG_RANGE) << too_wide;
    EXPECT_EQ(TagGetLong(shorts.get(), &value), 0);
    EXPECT_EQ(value, 0x4949);
  }

  // Rationals and texts have no long value as long as their data is not marked as being in the
  // file.
  for (int32_t type : {TAG_TYPE_RATIONAL, TAG_TYPE_ASCII}) {
    TagHolder other = NewTag(type);
    EXPECT_EQ(TagSetLong(other.get(), 1), ERR_TAG_TYPE) << type;
    EXPECT_EQ(TagGetLong(other.get(), &value), ERR_TAG_TYPE) << type;
  }
}

TEST(TagLong, LongTagsKeepPointerWideValues) {
  TagHolder tag = NewTag(TAG_TYPE_LONG);
  const int marker = 0;
  // A real address needs the full width of intptr_t, so a tag that kept only 32 bits could lose
  // part of it on a 64-bit build.
  const intptr_t address = reinterpret_cast<intptr_t>(&marker);
  ASSERT_EQ(TagSetLong(tag.get(), address), 0);
  intptr_t value = 0;
  EXPECT_EQ(TagGetLong(tag.get(), &value), 0);
  EXPECT_EQ(value, address);
  // The rest needs values wider than 32 bits, which intptr_t cannot hold on a 32-bit build.
  if (sizeof(intptr_t) <= 4)
    return;

  // A 32-bit word carries an unsigned 32-bit value as its bit pattern...
  ASSERT_EQ(TagSetLong(tag.get(), static_cast<intptr_t>(INT64_C(0xFFFFFFFF))), 0);
  int32_t word = 0;
  ASSERT_EQ(TagGetData(tag.get(), 0, TAG_TYPE_LONG, 1, &word), 0);
  // All 32 bits are set, which reads as -1 in a signed word.
  EXPECT_EQ(word, -1);

  // ...but a wider one is refused, and the buffer is left alone.
  const int32_t two[] = {0, 1};
  ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_LONG, 2, two), 0);
  ASSERT_EQ(TagSetLong(tag.get(), static_cast<intptr_t>(INT64_C(1) << 40)), 0);
  int32_t words[2] = {111, 222};
  // Element 0 now needs more than 32 bits. The read fails as a whole, before anything is written,
  // even though element 1 would fit.
  EXPECT_EQ(TagGetData(tag.get(), 0, TAG_TYPE_LONG, 2, words), ERR_TAG_RANGE);
  EXPECT_EQ(words[0], 111);
  EXPECT_EQ(words[1], 222);
  // Starting at element 1 leaves the wide element out of the range, so the same tag can be read.
  EXPECT_EQ(TagGetData(tag.get(), 1, TAG_TYPE_LONG, 1, words), 0);
  EXPECT_EQ(words[0], 1);
}

TEST(TagLong, InFileTagsKeepTheOffsetBesideTheirElements) {
  TagHolder tag = NewTag(TAG_TYPE_SHORT);
  // Stored while the in-file flag is off, so the 3 becomes element 0.
  ASSERT_EQ(TagSetLong(tag.get(), 3), 0);
  ASSERT_EQ(TagSetFlags(tag.get(), TAG_FLAG_IN_FILE), 0);
  intptr_t value = 0;
  // With the flag on, the long value is a separate slot that is still empty; the stored element
  // does not stand in for it.
  EXPECT_EQ(TagGetLong(tag.get(), &value), ERR_TAG_NO_VALUE);
  ASSERT_EQ(TagSetLong(tag.get(), 4096), 0);
  EXPECT_EQ(TagGetLong(tag.get(), &value), 0);
  EXPECT_EQ(value, 4096);
  uint16_t element = 0;
  EXPECT_EQ(TagGetData(tag.get(), 0, TAG_TYPE_SHORT, 1, &element), 0);
  // Storing the offset 4096 did not touch the element.
  EXPECT_EQ(element, 3);
  ASSERT_EQ(TagSetFlags(tag.get(), 0), 0);
  // Clearing the flag makes the long value mean element 0 again, which is 3 and not 4096.
  EXPECT_EQ(TagGetLong(tag.get(), &value), 0);
  EXPECT_EQ(value, 3);

  // Any type of tag can have its data in the file.
  TagHolder text = NewTag(TAG_TYPE_ASCII, TAG_FLAG_IN_FILE);
  // Without the in-file flag this call on a text tag gives ERR_TAG_TYPE; with it, the long is the
  // offset and the tag's type no longer matters.
  ASSERT_EQ(TagSetLong(text.get(), 2048), 0);
  EXPECT_EQ(TagGetLong(text.get(), &value), 0);
  EXPECT_EQ(value, 2048);
}

TEST(TagErrors, NullTagsAndPointersAreRefused) {
  intptr_t value = 0;
  int32_t number = 0;
  char byte = 'x';
  // The calls run while the table is being built; the loop after it only compares the codes and
  // names the call that differed.
  const struct {
    const char *call;
    int32_t result;
  } null_tag[] = {
      {"TagSetLong", TagSetLong(nullptr, 1)},
      {"TagGetLong", TagGetLong(nullptr, &value)},
      {"TagSetData", TagSetData(nullptr, 0, TAG_TYPE_ASCII, 0, "x")},
      {"TagGetData", TagGetData(nullptr, 0, TAG_TYPE_ASCII, 1, &byte)},
      {"TagSetFlags", TagSetFlags(nullptr, 0)},
      {"TagGetFlags", TagGetFlags(nullptr, &number)},
      {"TagGetCount", TagGetCount(nullptr, &number)},
      {"ZeltTagUnicodeGetCount", ZeltTagUnicodeGetCount(nullptr, &number)},
  };
  for (const auto &c : null_tag)
    EXPECT_EQ(c.result, ERR_TAG_NULL) << c.call;

  TagHolder tag = NewTag(TAG_TYPE_ASCII);
  // The tag gets a value first, so a refusal below is due to the null pointer and not to a missing
  // value.
  ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_ASCII, 0, "x"), 0);
  const struct {
    const char *call;
    int32_t result;
  } null_pointer[] = {
      {"TagGetLong", TagGetLong(tag.get(), nullptr)},
      {"TagSetData", TagSetData(tag.get(), 0, TAG_TYPE_ASCII, 0, nullptr)},
      {"TagGetData", TagGetData(tag.get(), 0, TAG_TYPE_ASCII, 1, nullptr)},
      {"TagGetFlags", TagGetFlags(tag.get(), nullptr)},
      {"TagGetCount", TagGetCount(tag.get(), nullptr)},
      {"ZeltTagUnicodeGetCount", ZeltTagUnicodeGetCount(tag.get(), nullptr)},
  };
  for (const auto &c : null_pointer)
    EXPECT_EQ(c.result, ERR_TAG_NULL) << c.call;
  // The store with a null data pointer must not have emptied or changed the text.
  EXPECT_EQ(AsciiText(tag.get()), std::string("x", 2));
}

TEST(TagErrors, ATagWithoutAValueHasNothingToRead) {
  for (int32_t type :
       {TAG_TYPE_ASCII, TAG_TYPE_UNDEFINED, TAG_TYPE_SHORT, TAG_TYPE_LONG, TAG_TYPE_RATIONAL}) {
    SCOPED_TRACE(type);
    TagHolder tag = NewTag(type);
    // Eight bytes hold one element of the widest type, a rational of two 32-bit numbers.
    unsigned char buffer[8] = {};
    EXPECT_EQ(TagGetData(tag.get(), 0, type, 1, buffer), ERR_TAG_NO_VALUE);
    // Having no value is not an error for the count: the call succeeds and gives 0.
    EXPECT_EQ(Count(tag.get()), 0);
    intptr_t value = 0;
    const bool has_long = type == TAG_TYPE_SHORT || type == TAG_TYPE_LONG;
    // The type is judged before the value: short and long tags report that the value is missing,
    // the others that they have no long value at all.
    EXPECT_EQ(TagGetLong(tag.get(), &value), has_long ? ERR_TAG_NO_VALUE : ERR_TAG_TYPE);
  }
  TagHolder text = NewTag(TAG_TYPE_ASCII, TAG_FLAG_UTF16);
  int32_t units = -1;
  // The flag alone makes this a UTF-16 text, so asking for its units succeeds with 0, where a tag
  // holding ASCII text gives ERR_TAG_TYPE.
  EXPECT_EQ(ZeltTagUnicodeGetCount(text.get(), &units), 0);
  EXPECT_EQ(units, 0);
}

TEST(TagErrors, TypesThatTheTagDoesNotHoldAreRefused) {
  for (int32_t unknown : {0, 1, 6, 8, 9})
    EXPECT_EQ(TagCreate(TAG_SOFTWARE, unknown, 0), nullptr) << unknown;

  TagHolder shorts = NewTag(TAG_TYPE_SHORT);
  ASSERT_EQ(TagSetLong(shorts.get(), 1), 0);
  int32_t word = 0;
  // Number tags do not convert: even a single long is refused by a tag of shorts, for writing as
  // well as for reading.
  EXPECT_EQ(TagSetData(shorts.get(), 0, TAG_TYPE_LONG, 1, &word), ERR_TAG_TYPE);
  EXPECT_EQ(TagGetData(shorts.get(), 0, TAG_TYPE_LONG, 1, &word), ERR_TAG_TYPE);
  EXPECT_EQ(TagGetData(shorts.get(), 0, TAG_TYPE_ASCII, 1, &word), ERR_TAG_TYPE);
  // An unknown type code gets the same answer as a known type that does not match.
  EXPECT_EQ(TagGetData(shorts.get(), 0, 9, 1, &word), ERR_TAG_TYPE);
  EXPECT_EQ(ZeltTagUnicodeGetCount(shorts.get(), &word), ERR_TAG_TYPE);
  // None of the refused calls changed the element count.
  EXPECT_EQ(Count(shorts.get()), 1);

  TagHolder text = NewTag(TAG_TYPE_ASCII);
  const uint16_t element = 1;
  EXPECT_EQ(TagSetData(text.get(), 0, TAG_TYPE_SHORT, 1, &element), ERR_TAG_TYPE);
  EXPECT_EQ(TagSetData(text.get(), 0, TAG_TYPE_RATIONAL, 1, &element), ERR_TAG_TYPE);
  // A refused store leaves an empty tag empty.
  EXPECT_EQ(Count(text.get()), 0);
}

TEST(TagBounds, ReadsStayInsideTheData) {
  TagHolder tag = NewTag(TAG_TYPE_SHORT);
  const uint16_t three[] = {10, 20, 30};
  ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_SHORT, 3, three), 0);
  // With three elements, index 3 is valid for 0 elements but not for 1. In the last row 1 plus the
  // largest count does not fit in 32 bits, so a wrapped sum could pass for a small one.
  const struct {
    int32_t index;
    int32_t count;
    int32_t result;
  } reads[] = {
      {0, 3, 0},
      {2, 1, 0},
      {3, 0, 0},
      {3, 1, ERR_TAG_RANGE},
      {2, 2, ERR_TAG_RANGE},
      {-1, 1, ERR_TAG_RANGE},
      {0, -1, ERR_TAG_RANGE},
      {kMax, 1, ERR_TAG_RANGE},
      {1, kMax, ERR_TAG_RANGE},
  };
  for (const auto &r : reads) {
    SCOPED_TRACE(testing::Message() << r.index << "," << r.count);
    // The 7s mark untouched places, and the fourth slot lies beyond the longest valid read.
    uint16_t buffer[4] = {7, 7, 7, 7};
    ASSERT_EQ(TagGetData(tag.get(), r.index, TAG_TYPE_SHORT, r.count, buffer), r.result);
    for (int32_t i = 0; i < 4; ++i) {
      // For index 2 and count 1 only buffer[0] is written, with 30. After a refused read all four
      // places must still hold 7.
      const bool written = r.result == 0 && i < r.count;
      EXPECT_EQ(buffer[i], written ? three[r.index + i] : 7) << i;
    }
  }

  TagHolder text = NewTag(TAG_TYPE_ASCII);
  ASSERT_EQ(TagSetData(text.get(), 0, TAG_TYPE_ASCII, 0, "abc"), 0);
  char bytes[4] = {};
  // The text takes 4 bytes with its zero, so 2 bytes from index 2 are the last letter and the
  // zero; a third would lie past the end.
  EXPECT_EQ(TagGetData(text.get(), 2, TAG_TYPE_ASCII, 2, bytes), 0);
  EXPECT_EQ(TagGetData(text.get(), 2, TAG_TYPE_ASCII, 3, bytes), ERR_TAG_RANGE);
}

TEST(TagBounds, WritesLeaveNoGapAndGrowTheData) {
  TagHolder tag = NewTag(TAG_TYPE_SHORT);
  const uint16_t three[] = {10, 20, 30};
  ASSERT_EQ(TagSetData(tag.get(), 0, TAG_TYPE_SHORT, 3, three), 0);
  // A single element is enough as the source, because each refused call must be turned down before
  // it reads any data.
  const uint16_t one = 99;
  const struct {
    int32_t index;
    int32_t count;
    int32_t result;
  } refused[] = {
      {4, 1, ERR_TAG_RANGE},    // would leave a gap
      {1, kMax, ERR_TAG_RANGE}, // would pass the largest count
      {-1, 1, ERR_TAG_RANGE},
      {0, -1, ERR_TAG_RANGE},
  };
  for (const auto &w : refused)
    EXPECT_EQ(TagSetData(tag.get(), w.index, TAG_TYPE_SHORT, w.count, &one), w.result)
        << w.index << "," << w.count;

  // Index 1 lies inside the data, so the element is replaced and the count stays 3.
  ASSERT_EQ(TagSetData(tag.get(), 1, TAG_TYPE_SHORT, 1, &one), 0);
  // Index 3 equals the count, the highest index a write may start at, so the element is appended
  // and the count becomes 4.
  ASSERT_EQ(TagSetData(tag.get(), 3, TAG_TYPE_SHORT, 1, &one), 0);
  uint16_t read[4] = {};
  ASSERT_EQ(TagGetData(tag.get(), 0, TAG_TYPE_SHORT, 4, read), 0);
  // Elements 0 and 2 still hold 10 and 30, which also shows that the refused writes changed
  // nothing.
  EXPECT_EQ(std::vector<uint16_t>(read, read + 4), (std::vector<uint16_t>{10, 99, 30, 99}));

  // A text is only ever stored whole.
  TagHolder text = NewTag(TAG_TYPE_ASCII);
  ASSERT_EQ(TagSetData(text.get(), 0, TAG_TYPE_ASCII, 0, "abc"), 0);
  // Any index other than 0 would mean a partial store, so it is refused and the old text stays
  // complete.
  EXPECT_EQ(TagSetData(text.get(), 1, TAG_TYPE_ASCII, 0, "x"), ERR_TAG_RANGE);
  EXPECT_EQ(AsciiText(text.get()), std::string("abc", 4));
}

} // namespace
