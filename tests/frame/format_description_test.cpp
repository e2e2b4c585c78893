// The format queries with the tag library beside this program (version
// 51.180) and the pass-through localisation library, or translations
// installed in it.
#include "format_description.h"

#include "message_box_spy.h"
#include "ruzivoz/ruzivoz.h"
#include "zellocn/zellocn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Calls the format queries as exported functions and checks both the values they return and how
// far they write. Buffers are filled with a marker before some calls, so a byte or word written
// past the expected end is seen. The narrow and the UTF-16 description pass through one shared set
// of checks, with a small function turning their texts into std::string. Translations that a test
// installs are removed after it.
constexpr unsigned char kUntouched = 0xA5;

class FormatQueriesTest : public ::testing::Test {
protected:
  // Without this, a translated display name could reach a later test that expects the English one.
  void TearDown() override { LocTextClear(); }
};

TEST_F(FormatQueriesTest, GetNameWritesTheDisplayNameAndItsZeroOnly) {
  std::vector<unsigned char> name(64, kUntouched);
  ASSERT_EQ(RuzIvozGetName(reinterpret_cast<char *>(name.data())), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(name.data())), "CALS Files (*.CAL)");
  // The name has 18 characters, so its zero is byte 18 and the query may write 19 bytes.
  EXPECT_EQ(name[18], 0);
  for (std::size_t i = 19; i < name.size(); ++i)
    ASSERT_EQ(name[i], kUntouched) << "byte " << i;
}

TEST_F(FormatQueriesTest, GetNameWritesTheWholeTranslation) {
  const std::string localised = "Fichiers CALS de type 1 (*.CAL)";
  ASSERT_EQ(LocTextSet("CALS Files (*.CAL)", localised.c_str()), 0);
  std::vector<unsigned char> name(64, kUntouched);
  ASSERT_EQ(RuzIvozGetName(reinterpret_cast<char *>(name.data())), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(name.data())), localised);
  // The translation has 31 characters and a zero, so byte 32 is the first that must stay
  // untouched. RuzIvozGetName takes no size, so the caller has to provide room for the whole
  // translation.
  EXPECT_EQ(name[localised.size() + 1], kUntouched);
}

TEST_F(FormatQueriesTest, FillFormatCapsWritesItsFifteenWords) {
  // Word 6 of the request is the one that comes back: its 77 becomes the value beside 259 in the
  // result.
  int32_t request[FORMAT_REQUEST_WORDS] = {0, 0, 0, 0, 0, 0, 77, 0};
  std::vector<int32_t> caps(20, -99);
  ASSERT_EQ(FillFormatCaps(request, 0, caps.data()), 0);
  // A count of 7 comes first and then seven pairs of tag and value, 1 + 7 * 2 = 15 words. The five
  // words after them must keep their -99.
  const std::vector<int32_t> expected = {7,   259, 77, 1687, 1, 1688, 1, 1685,
                                         1,   277, 1,  258,  1, 262,  0};
  EXPECT_EQ(std::vector<int32_t>(caps.begin(), caps.begin() + 15), expected);
  for (std::size_t i = 15; i < caps.size(); ++i)
    EXPECT_EQ(caps[i], -99) << "word " << i;
}

TEST_F(FormatQueriesTest, FormatCountWithAndWithoutACount) {
  // Starts at -1, which is no possible answer here, so the 1 checked below must have been written
  // by the call.
  int16_t count = -1;
  EXPECT_EQ(RuzIvozGetFormatCount(FORMAT_ACCESS_ANY, 0, &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(RuzIvozGetFormatCount(FORMAT_ACCESS_WRITE, 0, nullptr), 1) << "the library is asked";
  count = -1;
  // A pixel type that the format lacks is no error: both the return value and the count are 0.
  EXPECT_EQ(RuzIvozGetFormatCount(FORMAT_ACCESS_READ, 0x123, &count), 0) << "another pixel type";
  EXPECT_EQ(count, 0);
  EXPECT_EQ(RuzIvozGetFormatCount(16, 0, &count), ERR_TAG_RANGE) << "an unknown access";
}

// What a host learns of the format, in either text form.
template <typename Info, typename Text> void ExpectCalsFormat(const Info &info, Text text) {
  // The text argument turns a name field of either record into a std::string, so these checks
  // serve FormatInfoA and FormatInfoW alike.
  EXPECT_EQ(info.format_code, FMT_CALS);
  EXPECT_EQ(info.readable, 1);
  EXPECT_EQ(info.writable, 1);
  EXPECT_EQ(info.multi_page, 0);
  EXPECT_EQ(text(info.display_name), "CALS Files (*.CAL)");
  EXPECT_EQ(text(info.file_pattern), "*.cal");
  ASSERT_EQ(info.encoding_count, 1);
  const auto &encoding = info.encodings[0];
  EXPECT_EQ(text(encoding.pixel_type_name), "Binary");
  EXPECT_EQ(encoding.pixel_type_code, 0x800000);
  EXPECT_EQ(text(encoding.compression_name), "CCITT Group 4");
  EXPECT_EQ(encoding.compression_code, 4);
  ASSERT_EQ(encoding.caps_count, 7);
  // Seven pairs make 14 words, here without a leading count. The value beside 259 is 4, the same
  // as compression_code.
  const std::vector<int32_t> pairs(encoding.caps, encoding.caps + 14);
  EXPECT_EQ(pairs, (std::vector<int32_t>{259, 4, 1687, 1, 1688, 1, 1685, 1, 277, 1, 258, 1, 262,
                                         0}));
}

std::string Narrow(const char *text) { return text; }

// Code units from 0x80 up become '?', so an unexpected character makes the comparison fail and
// does not turn into some other letter.
std::string FromUtf16(const uint16_t *text) {
  std::string narrow;
  for (; *text != 0; ++text)
    narrow += static_cast<char>(*text < 0x80 ? *text : '?');
  return narrow;
}

TEST_F(FormatQueriesTest, FormatNameDescribesTheFormat) {
  auto info = std::make_unique<FormatInfoA>();
  ASSERT_EQ(RuzIvozGetFormatName(FORMAT_ACCESS_READ, 0x800000, 0,
                                 reinterpret_cast<intptr_t>(info.get()), sizeof(FormatInfoA)),
            0);
  ExpectCalsFormat(*info, Narrow);
}

TEST_F(FormatQueriesTest, FormatNameWDescribesTheFormatInUtf16) {
  auto info = std::make_unique<FormatInfoW>();
  ASSERT_EQ(RuzIvozGetFormatNameW(FORMAT_ACCESS_ANY, 0, 0, reinterpret_cast<intptr_t>(info.get()),
                                  sizeof(FormatInfoW)),
            0);
  ExpectCalsFormat(*info, FromUtf16);
}

TEST_F(FormatQueriesTest, LibraryCodesComeBackUnchanged) {
  auto info = std::make_unique<FormatInfoA>();
  const intptr_t record = reinterpret_cast<intptr_t>(info.get());
  // Formats are numbered from 0, so with a count of 1 the index 1 is already out of range.
  EXPECT_EQ(RuzIvozGetFormatName(0, 0, 1, record, sizeof(FormatInfoA)), ERR_TAG_RANGE)
      << "there is one format";
  // A record size one byte short is refused with the same code as a bad index, while a null record
  // below gets a code of its own.
  EXPECT_EQ(RuzIvozGetFormatName(0, 0, 0, record, sizeof(FormatInfoA) - 1), ERR_TAG_RANGE);
  EXPECT_EQ(RuzIvozGetFormatNameW(0, 0, 0, 0, sizeof(FormatInfoW)), ERR_TAG_NULL);
}

TEST_F(FormatQueriesTest, NoBoxForACurrentLibrary) {
  // A non-null answer is the reason why boxes cannot be watched here. The test is then skipped,
  // since an empty list would prove nothing.
  if (const char *why = test_support::BoxTextsUnobservable())
    GTEST_SKIP() << why;
  test_support::MessageBoxSpy spy;
  int16_t count = 0;
  RuzIvozGetFormatCount(0, 0, &count);
  EXPECT_TRUE(spy.boxes().empty());
}

} // namespace
