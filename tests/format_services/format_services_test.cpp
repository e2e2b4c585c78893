// The tag library's format services with descriptors of their own: which
// formats a query matches, what the host's record receives, and the
// descriptors and callback answers that are refused.
#include "vezavoru/vezavoru.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The embedded zero parts the display name from the file pattern, and the literal's own zero ends
// the pattern.
constexpr char kAlphaText[] = "Alpha Files (*.ALF)\0*.alf;*.alp";
constexpr char kBetaText[] = "Beta\0*.bet";

// A descriptor holds its texts as addresses in plain words, so each text must outlive the calls
// that read the descriptor.
template <typename T> uintptr_t Word(T *address) { return reinterpret_cast<uintptr_t>(address); }

// Two formats: one read-only, multi-page, with two pixel types; one
// readable and writable with one.
struct Descriptors {
  // Both descriptors lie end to end, each taking FORMAT_DESCRIPTOR_WORDS words, so Beta's word n
  // is words[FORMAT_DESCRIPTOR_WORDS + n]. Words that are not filled in stay zero.
  uintptr_t words[2 * FORMAT_DESCRIPTOR_WORDS] = {};

  Descriptors() {
    // Words 0 to 7 are the mark, the length, the text, the format code, the readable, multi-page
    // and writable flags, and the number of pixel types. Each pixel type follows as name, code and
    // number of compressions, then a name and a code for each compression. Gray thus starts at
    // word 8 with its compression count in word 10, and Color starts at word 15.
    const uintptr_t alpha[] = {FORMAT_DESCRIPTOR_MARK, FORMAT_DESCRIPTOR_WORDS, Word(kAlphaText),
                               0x1000, 1, 1, 0, 2,
                               Word("Gray"), 0x10, 2, Word("None"), 1, Word("LZW"), 5,
                               Word("Color"), 0x20, 1, Word("JPEG"), 7};
    const uintptr_t beta[] = {FORMAT_DESCRIPTOR_MARK, FORMAT_DESCRIPTOR_WORDS, Word(kBetaText),
                              0x2000, 1, 0, 1, 1,
                              Word("Binary"), 0x800000, 1, Word("G4"), 4};
    std::memcpy(words, alpha, sizeof alpha);
    std::memcpy(words + FORMAT_DESCRIPTOR_WORDS, beta, sizeof beta);
  }
};

// One call of the callback. The request's words are copied so that a test can compare them after
// the service has returned.
struct Request {
  std::vector<int32_t> words;
  int32_t position;
};

// The callback takes no context argument, so what it records and what it should answer are kept in
// globals that SetUp resets.
std::vector<Request> requests;
int32_t callback_result = 0;
int32_t callback_pairs = 3;

// Answers Compression with the request's compression, then the position
// and the pixel type, then filler pairs up to callback_pairs.
int32_t RUZ_CALL RecordingCaps(const int32_t *request, int32_t position, int32_t *caps) {
  requests.push_back({std::vector<int32_t>(request, request + FORMAT_REQUEST_WORDS), position});
  // The claimed count goes out unclamped, while the loop below stops at FORMAT_CAPS_MAX_PAIRS. A
  // test can therefore claim one pair too many without the callback writing that pair.
  caps[0] = callback_pairs;
  const int32_t pairs[] = {TAG_COMPRESSION, request[FORMAT_REQUEST_COMPRESSION], 999, position,
                           998, request[FORMAT_REQUEST_PIXEL_TYPE]};
  // Pairs start at caps[1], after the count. With 3 pairs, i runs from 0 to 5 and takes just the
  // real values; from i = 6 on, each value is 1000 + i, so a lost or shifted one shows.
  for (int32_t i = 0; i < 2 * callback_pairs && i < 2 * FORMAT_CAPS_MAX_PAIRS; ++i)
    caps[1 + i] = i < 6 ? pairs[i] : 1000 + i;
  return callback_result;
}

class FormatServicesTest : public ::testing::Test {
protected:
  // The globals outlive a test, so without this reset one test's requests and callback answers
  // would reach the next.
  void SetUp() override {
    requests.clear();
    callback_result = 0;
    callback_pairs = 3;
  }

  // Asks for the ANSI record of the format at `place` among the matches. The record travels as an
  // integer address with its size, and a test overrides `fill` or `size` only to try a missing
  // callback or a wrong size.
  int32_t NameA(intptr_t access, intptr_t pixel_type, intptr_t place, FormatInfoA &info,
                FillFormatCapsFn fill = RecordingCaps, std::size_t size = sizeof(FormatInfoA)) {
    return LibGetFormatName(access, pixel_type, place, reinterpret_cast<intptr_t>(&info),
                            static_cast<intptr_t>(size), 2, descriptors.words, fill);
  }

  // GoogleTest builds a new fixture for each test, so a test may overwrite these words freely.
  Descriptors descriptors;
};

struct CountCase {
  int32_t access;
  int32_t pixel_type;
  int32_t count;
};

class FormatCountTest : public FormatServicesTest,
                        public ::testing::WithParamInterface<CountCase> {};

// The count must come back both as the result and through the pointer, and a null pointer is
// accepted. Starting at -1 shows that a count of 0 was really stored.
TEST_P(FormatCountTest, CountsTheMatchingFormats) {
  const CountCase &c = GetParam();
  int16_t count = -1;
  EXPECT_EQ(LibGetFormatCount(c.access, c.pixel_type, &count, 2, descriptors.words), c.count);
  EXPECT_EQ(count, c.count);
  EXPECT_EQ(LibGetFormatCount(c.access, c.pixel_type, nullptr, 2, descriptors.words), c.count);
}

// A pixel type of 0 matches any. Read and write together need a format with both, so only Beta
// counts. Writing 0x20 finds none: Alpha has that pixel type but is read-only, and Beta is
// writable but lacks it.
INSTANTIATE_TEST_SUITE_P(
    Queries, FormatCountTest,
    ::testing::Values(CountCase{FORMAT_ACCESS_ANY, 0, 2}, CountCase{FORMAT_ACCESS_READ, 0, 2},
                      CountCase{FORMAT_ACCESS_WRITE, 0, 1},
                      CountCase{FORMAT_ACCESS_READ | FORMAT_ACCESS_WRITE, 0, 1},
                      CountCase{FORMAT_ACCESS_ANY, 0x20, 1},
                      CountCase{FORMAT_ACCESS_WRITE, 0x20, 0},
                      CountCase{FORMAT_ACCESS_ANY, 0x99, 0}));

// The three refusals must leave the caller's count at -1. Zero descriptors, by contrast, is a
// valid query that stores 0.
TEST_F(FormatServicesTest, CountRefusesUnknownAccessAndNoDescriptors) {
  int16_t count = -1;
  EXPECT_EQ(LibGetFormatCount(4, 0, &count, 2, descriptors.words), ERR_TAG_RANGE);
  EXPECT_EQ(LibGetFormatCount(0, 0, &count, 2, nullptr), ERR_TAG_NULL);
  EXPECT_EQ(LibGetFormatCount(0, 0, &count, -1, descriptors.words), ERR_TAG_RANGE);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(LibGetFormatCount(0, 0, &count, 0, descriptors.words), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(FormatServicesTest, NameDescribesEveryEncodingWithItsCapabilities) {
  auto info = std::make_unique<FormatInfoA>();
  ASSERT_EQ(NameA(FORMAT_ACCESS_READ, 0, 0, *info), 0);
  EXPECT_EQ(info->format_code, 0x1000);
  EXPECT_EQ(info->readable, 1);
  EXPECT_EQ(info->writable, 0);
  EXPECT_EQ(info->multi_page, 1);
  EXPECT_STREQ(info->display_name, "Alpha Files (*.ALF)");
  EXPECT_STREQ(info->file_pattern, "*.alf;*.alp");
  // Encodings are the pixel types flattened with their compressions: two for Gray and one for
  // Color, in descriptor order.
  ASSERT_EQ(info->encoding_count, 3);
  const struct {
    const char *pixel_type;
    int32_t pixel_code;
    const char *compression;
    int32_t compression_code;
  } expected[] = {{"Gray", 0x10, "None", 1}, {"Gray", 0x10, "LZW", 5}, {"Color", 0x20, "JPEG", 7}};
  for (int i = 0; i < 3; ++i) {
    const FormatEncodingA &encoding = info->encodings[i];
    EXPECT_STREQ(encoding.pixel_type_name, expected[i].pixel_type);
    EXPECT_EQ(encoding.pixel_type_code, expected[i].pixel_code);
    EXPECT_STREQ(encoding.compression_name, expected[i].compression);
    EXPECT_EQ(encoding.compression_code, expected[i].compression_code);
    ASSERT_EQ(encoding.caps_count, 3);
    EXPECT_EQ(std::vector<int32_t>(encoding.caps, encoding.caps + 6),
              (std::vector<int32_t>{TAG_COMPRESSION, expected[i].compression_code, 999, 0, 998,
                                    expected[i].pixel_code}));
  }
  // The callback runs once per encoding. A request holds its length, the format code, the access,
  // the pixel type's index and code, the compression's index and code, and a last word of 0. LZW
  // is compression 1 of pixel type 0; JPEG is compression 0 of pixel type 1, since the compression
  // index restarts with each pixel type.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].words, (std::vector<int32_t>{FORMAT_REQUEST_WORDS, 0x1000,
                                                     FORMAT_ACCESS_READ, 0, 0x10, 1, 5, 0}));
  EXPECT_EQ(requests[2].words, (std::vector<int32_t>{FORMAT_REQUEST_WORDS, 0x1000,
                                                     FORMAT_ACCESS_READ, 1, 0x20, 0, 7, 0}));
}

TEST_F(FormatServicesTest, PlacesCountAmongTheMatchingFormats) {
  auto info = std::make_unique<FormatInfoA>();
  ASSERT_EQ(NameA(FORMAT_ACCESS_ANY, 0, 1, *info), 0);
  EXPECT_STREQ(info->display_name, "Beta");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].position, 1) << "the descriptor's place in the driver's array";
  // Alpha is not writable and takes up no place here, so Beta moves from place 1 to place 0 and
  // place 1 is past the end.
  ASSERT_EQ(NameA(FORMAT_ACCESS_WRITE, 0, 0, *info), 0);
  EXPECT_STREQ(info->display_name, "Beta");
  EXPECT_EQ(NameA(FORMAT_ACCESS_WRITE, 0, 1, *info), ERR_TAG_RANGE);
  EXPECT_EQ(NameA(FORMAT_ACCESS_ANY, 0, -1, *info), ERR_TAG_RANGE);
}

// The query's pixel type filters within a format too: Gray's two encodings drop out and Color's
// single one moves to index 0.
TEST_F(FormatServicesTest, APixelTypeQueryListsOnlyItsEncodings) {
  auto info = std::make_unique<FormatInfoA>();
  ASSERT_EQ(NameA(FORMAT_ACCESS_ANY, 0x20, 0, *info), 0);
  EXPECT_STREQ(info->display_name, "Alpha Files (*.ALF)");
  ASSERT_EQ(info->encoding_count, 1);
  EXPECT_STREQ(info->encodings[0].compression_name, "JPEG");
}

TEST_F(FormatServicesTest, Utf16FormAndAnsiFormOfTheExtendedService) {
  auto wide = std::make_unique<FormatInfoW>();
  // The last argument selects the record's form, and the size passed must be that of the same
  // form.
  ASSERT_EQ(GetFormatNameProcExW(0, 0, 1, reinterpret_cast<intptr_t>(wide.get()),
                                 sizeof(FormatInfoW), 2, descriptors.words, RecordingCaps,
                                 FORMAT_NAME_UTF16),
            0);
  // Reading the text as char16_t keeps the comparison independent of the width of wchar_t, which
  // differs between platforms.
  const std::u16string name(reinterpret_cast<const char16_t *>(wide->display_name));
  EXPECT_EQ(name, u"Beta");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(wide->file_pattern)), u"*.bet");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(wide->encodings[0].pixel_type_name)),
            u"Binary");
  EXPECT_EQ(wide->encodings[0].caps_count, 3);

  auto narrow = std::make_unique<FormatInfoA>();
  ASSERT_EQ(GetFormatNameProcExW(0, 0, 1, reinterpret_cast<intptr_t>(narrow.get()),
                                 sizeof(FormatInfoA), 2, descriptors.words, RecordingCaps,
                                 FORMAT_NAME_ANSI),
            0);
  EXPECT_STREQ(narrow->display_name, "Beta");
  // A form of 2 is neither UTF-16 nor ANSI and is refused.
  EXPECT_EQ(GetFormatNameProcExW(0, 0, 1, reinterpret_cast<intptr_t>(wide.get()),
                                 sizeof(FormatInfoW), 2, descriptors.words, RecordingCaps, 2),
            ERR_TAG_RANGE);
}

TEST_F(FormatServicesTest, LongTextsAreCutWithTheirZero) {
  const std::string long_name(300, 'n');
  // The pattern starts at offset 301, after the zero of the uncut name. It must be found there
  // even though the name is cut to FORMAT_NAME_CHARS - 1 characters.
  const std::string text = long_name + std::string(1, '\0') + std::string(100, 'p');
  // Only the address is stored, so `text` has to stay alive and unchanged until the last call
  // below.
  descriptors.words[2] = Word(text.c_str());
  auto info = std::make_unique<FormatInfoA>();
  ASSERT_EQ(NameA(0, 0, 0, *info), 0);
  EXPECT_EQ(std::string(info->display_name), long_name.substr(0, FORMAT_NAME_CHARS - 1));
  EXPECT_EQ(std::string(info->file_pattern), std::string(FORMAT_PATTERN_CHARS - 1, 'p'));

  auto wide = std::make_unique<FormatInfoW>();
  ASSERT_EQ(GetFormatNameProcExW(0, 0, 0, reinterpret_cast<intptr_t>(wide.get()),
                                 sizeof(FormatInfoW), 2, descriptors.words, RecordingCaps,
                                 FORMAT_NAME_UTF16),
            0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(wide->display_name)),
            std::u16string(FORMAT_NAME_CHARS - 1, u'n'));
}

TEST_F(FormatServicesTest, TheFullCapabilityRecordIsCopied) {
  callback_pairs = FORMAT_CAPS_MAX_PAIRS;
  auto info = std::make_unique<FormatInfoA>();
  ASSERT_EQ(NameA(0, 0, 1, *info), 0);
  ASSERT_EQ(info->encodings[0].caps_count, FORMAT_CAPS_MAX_PAIRS);
  // The record keeps its count apart from caps, so the last value sits at index 2 *
  // FORMAT_CAPS_MAX_PAIRS - 1, where the callback's filler is 1000 plus that index.
  EXPECT_EQ(info->encodings[0].caps[2 * FORMAT_CAPS_MAX_PAIRS - 1],
            1000 + 2 * FORMAT_CAPS_MAX_PAIRS - 1);
}

TEST_F(FormatServicesTest, WithoutACallbackEncodingsHaveNoPairs) {
  auto info = std::make_unique<FormatInfoA>();
  ASSERT_EQ(NameA(0, 0, 1, *info, nullptr), 0);
  ASSERT_EQ(info->encoding_count, 1);
  EXPECT_EQ(info->encodings[0].caps_count, 0);
}

// Failures leave the host's record as it was.
class FormatNameFailureTest : public FormatServicesTest {
protected:
  // `result` is an argument, so the service call has finished before the record is compared byte
  // for byte with its copy.
  void ExpectRefused(int32_t code, int32_t result) {
    EXPECT_EQ(result, code);
    EXPECT_EQ(std::memcmp(info_.get(), untouched_.get(), sizeof(FormatInfoA)), 0);
  }

  void SetUp() override {
    FormatServicesTest::SetUp();
    // The fill is not zero, so a service that cleared the record before failing would be noticed
    // too.
    std::memset(info_.get(), 0x5C, sizeof(FormatInfoA));
    std::memcpy(untouched_.get(), info_.get(), sizeof(FormatInfoA));
  }

  std::unique_ptr<FormatInfoA> info_ = std::make_unique<FormatInfoA>();
  std::unique_ptr<FormatInfoA> untouched_ = std::make_unique<FormatInfoA>();
};

// One byte short is already too small. The empty request list shows that both refusals come before
// any callback.
TEST_F(FormatNameFailureTest, ARecordTooSmallOrMissing) {
  ExpectRefused(ERR_TAG_RANGE, NameA(0, 0, 0, *info_, RecordingCaps, sizeof(FormatInfoA) - 1));
  EXPECT_EQ(LibGetFormatName(0, 0, 0, 0, sizeof(FormatInfoA), 2, descriptors.words,
                             RecordingCaps),
            ERR_TAG_NULL);
  EXPECT_TRUE(requests.empty());
}

TEST_F(FormatNameFailureTest, ACallbackFailureIsReturnedUnchanged) {
  callback_result = -77;
  ExpectRefused(-77, NameA(0, 0, 0, *info_));
}

// The pairs written still fit, so it is the claimed count alone that gets the answer refused.
TEST_F(FormatNameFailureTest, ACallbackClaimingTooManyPairs) {
  callback_pairs = FORMAT_CAPS_MAX_PAIRS + 1;
  ExpectRefused(ERR_FORMAT_DESCRIPTOR, NameA(0, 0, 1, *info_));
}

// Each case breaks one word and then restores the whole array from `good`, so that a refusal can
// come only from the word just changed. The place passed, 0 or 1, picks the descriptor that was
// broken.
TEST_F(FormatNameFailureTest, DescriptorsThatBreakTheLayout) {
  Descriptors good;
  descriptors.words[0] = 0x00010001; // not marked
  ExpectRefused(ERR_FORMAT_DESCRIPTOR, NameA(0, 0, 0, *info_));
  std::memcpy(descriptors.words, good.words, sizeof good.words);
  descriptors.words[FORMAT_DESCRIPTOR_WORDS + 1] = 27; // another length
  ExpectRefused(ERR_FORMAT_DESCRIPTOR, NameA(0, 0, 1, *info_));
  std::memcpy(descriptors.words, good.words, sizeof good.words);
  descriptors.words[7] = 5; // more pixel types than the words hold
  ExpectRefused(ERR_FORMAT_DESCRIPTOR, NameA(0, 0, 0, *info_));
  std::memcpy(descriptors.words, good.words, sizeof good.words);
  descriptors.words[10] = 40; // more compressions than the words hold
  ExpectRefused(ERR_FORMAT_DESCRIPTOR, NameA(0, 0, 0, *info_));
  std::memcpy(descriptors.words, good.words, sizeof good.words);
  descriptors.words[FORMAT_DESCRIPTOR_WORDS + 8] = 0; // a pixel type without a name
  ExpectRefused(ERR_FORMAT_DESCRIPTOR, NameA(0, 0, 1, *info_));
  int16_t count = 0;
  // Beta's missing name is still in place here: counting checks the descriptors as well and
  // returns the error instead of a number.
  EXPECT_EQ(LibGetFormatCount(0, 0, &count, 2, descriptors.words), ERR_FORMAT_DESCRIPTOR);
}

} // namespace
