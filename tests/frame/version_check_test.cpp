// The version check's parts: the version text's numbers, the decision, and
// the warning assembled in its fixed buffers from the localised texts.
#include "version_check.h"

#include "message_box_spy.h"
#include "version_warning.h"
#include "zellocn/zellocn.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>

namespace {

using test_support::EnglishVersionWarning;
using test_support::kFormatDisplayName;

// Follows the version check from its parts to the whole. Text is parsed into a major and a minor
// number, the pair is judged, and the verdict and the pair are composed into a warning in a fixed
// buffer. The first two steps are tested with tables of values, and the third with English texts,
// translations and translations that do not fit. The last test runs the complete check from two
// threads at once and expects neither an error nor a box.
struct ParseCase {
  std::string text;
  std::size_t length; // as the version query reports it
  int32_t major;
  int32_t minor;
};

class ParseVersionTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseVersionTextTest, TakesTheFirstTwoNumbers) {
  const ParseCase &c = GetParam();
  TagLibVersion version = ParseVersionText(c.text.c_str(), c.length);
  EXPECT_EQ(version.major, c.major) << c.text;
  EXPECT_EQ(version.minor, c.minor) << c.text;
}

// The length counts the closing zero, so "51.180" has 7. Numbers after the second are ignored, and
// a missing one is 0, as in "52" or ".7". In "5a.1" the major number is 5 * 10 + 49 = 99.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersionTextTest,
    ::testing::Values(ParseCase{"51.180", 7, 51, 180}, ParseCase{"51.180.0.2", 11, 51, 180},
                      ParseCase{"52", 3, 52, 0}, ParseCase{"52.0", 5, 52, 0},
                      ParseCase{"", 1, 0, 0}, ParseCase{".7", 3, 0, 7},
                      // the length ends the text as well as its zero does
                      ParseCase{"51.180", 4, 51, 1},
                      // every character counts as a digit: 'a' is 49 above '0'
                      ParseCase{"5a.1", 5, 99, 1},
                      // characters are signed: 0xFF is -1, so -49 as a digit
                      ParseCase{"\xff.1", 4, -49, 1},
                      // the arithmetic wraps at 32 bits
                      ParseCase{"2147483648.4294967297", 22, INT_MIN, 1}));

// A version and the verdict expected for it; the order in which the rules are tried decides the
// cases that fit more than one.
struct JudgeCase {
  TagLibVersion version;
  TagLibVerdict verdict;
};

class JudgeTagLibVersionTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeTagLibVersionTest, DecidesInOrder) {
  const JudgeCase &c = GetParam();
  EXPECT_EQ(JudgeTagLibVersion(c.version), c.verdict)
      << c.version.major << "." << c.version.minor;
}

// The limit is 51.180. A higher major number passes with any minor shown here, as 52.0 does, and a
// lower one fails even with 999. A minor of -1 means unknown only beside a major of -1 or 0, and
// 0.0 has a verdict of its own, ahead of the comparison.
INSTANTIATE_TEST_SUITE_P(
    Versions, JudgeTagLibVersionTest,
    ::testing::Values(JudgeCase{{-1, -1}, TagLibVerdict::kUnknown},
                      JudgeCase{{0, -1}, TagLibVerdict::kUnknown},
                      JudgeCase{{0, 0}, TagLibVerdict::kNoInformation},
                      JudgeCase{{51, 180}, TagLibVerdict::kRecentEnough},
                      JudgeCase{{51, 181}, TagLibVerdict::kRecentEnough},
                      JudgeCase{{52, 0}, TagLibVerdict::kRecentEnough},
                      JudgeCase{{51, 179}, TagLibVerdict::kTooOld},
                      JudgeCase{{50, 999}, TagLibVerdict::kTooOld},
                      JudgeCase{{0, 5}, TagLibVerdict::kTooOld},
                      // a negative minor with another major is compared, signed
                      JudgeCase{{51, -1}, TagLibVerdict::kTooOld},
                      JudgeCase{{-2, 200}, TagLibVerdict::kTooOld}));

class VersionWarningTest : public ::testing::Test {
protected:
  // Translations are looked up by their English text, so one left behind would change the messages
  // of later tests.
  void TearDown() override { LocTextClear(); }

  static std::string Compose(TagLibVerdict verdict, TagLibVersion version,
                             const char *name = kFormatDisplayName) {
    char message[kWarningMessageSize];
    // The fill contains no zero, so the returned string can only end where ComposeVersionWarning
    // wrote one.
    std::memset(message, 'X', sizeof message);
    ComposeVersionWarning(name, verdict, version, message);
    return message;
  }
};

TEST_F(VersionWarningTest, EnglishMessageOfAnOldLibrary) {
  EXPECT_EQ(Compose(TagLibVerdict::kTooOld, {51, 179}), EnglishVersionWarning("is version 51.179"));
}

TEST_F(VersionWarningTest, EnglishMessageOfALibraryWithoutInformation) {
  EXPECT_EQ(Compose(TagLibVerdict::kNoInformation, {0, 0}),
            EnglishVersionWarning("has no version information"));
}

TEST_F(VersionWarningTest, LongestEnglishMessageFits) {
  // INT_MIN has the longest decimal form, 11 characters. The phrase is then 11 + 11 + 1 + 11 = 34
  // characters and a zero, which fits the phrase's 40 bytes, and the message takes 238 of its 260.
  std::string message = Compose(TagLibVerdict::kTooOld, {INT_MIN, INT_MIN});
  const std::string phrase = "is version -2147483648.-2147483648";
  EXPECT_EQ(phrase.size() + 1, 35u);
  EXPECT_EQ(message, EnglishVersionWarning(phrase));
  EXPECT_EQ(message.size() + 1, 238u);
}

TEST_F(VersionWarningTest, LongTranslationsAreCutAtTheBuffers) {
  // The runs of '!' and '?' make the first two lines longer than the message buffer.
  const std::string first = "Le pilote pour les fichiers %s n'a pu se charger." + std::string(150, '!');
  const std::string second = "Il demande une version %d.%d ou plus." + std::string(100, '?');
  const std::string phrase = "est en version %d.%d, ce qui est bien trop vieux";
  ASSERT_EQ(LocTextSet("Couldn't load file driver for %s files.", first.c_str()), 0);
  ASSERT_EQ(LocTextSet("It requires a VODUZED library of version %d.%d or newer.", second.c_str()),
            0);
  ASSERT_EQ(LocTextSet("is version %d.%d", phrase.c_str()), 0);
  ASSERT_EQ(LocTextSet("The loaded version of VODUZED %s.", "La version %s."), 0);

  // the phrase holds 39 bytes and its zero; the message 259 and its zero
  const std::string cut_phrase = std::string("est en version 51.179, ce qui est bien trop vieux")
                                     .substr(0, kVersionPhraseSize - 1);
  // The first line takes 215 characters and the second starts after its line break. Its 38
  // characters of text end at 254, so only five of the question marks fit within 259 and the
  // phrase is not seen at all.
  std::string whole = "Le pilote pour les fichiers CALS Files (*.CAL) n'a pu se charger." +
                      std::string(150, '!') + "\nIl demande une version 51.180 ou plus." +
                      std::string(100, '?') + "\nLa version " + cut_phrase + ".\n";
  std::string message = Compose(TagLibVerdict::kTooOld, {51, 179});
  EXPECT_EQ(message, whole.substr(0, kWarningMessageSize - 1));

  // A short first line leaves room for the rest, so the cut of the phrase in its own smaller
  // buffer becomes visible. It ends after "bien ", at 39 characters.
  ASSERT_EQ(LocTextSet("Couldn't load file driver for %s files.", "Nicht geladen: %s."), 0);
  message = Compose(TagLibVerdict::kTooOld, {51, 179});
  EXPECT_NE(message.find("\nLa version " + cut_phrase + ".\n"), std::string::npos) << message;
}

TEST_F(VersionWarningTest, ATranslationWithOtherConversionsGivesWayToEnglish) {
  // Here %s stands where two integers are passed, and the next text asks for three integers where
  // there are two. Both must fall back to English, each on its own.
  ASSERT_EQ(LocTextSet("is version %d.%d", "ist Version %s"), 0);
  ASSERT_EQ(LocTextSet("It requires a VODUZED library of version %d.%d or newer.", "%d%d%d"), 0);
  EXPECT_EQ(Compose(TagLibVerdict::kTooOld, {50, 999}), EnglishVersionWarning("is version 50.999"));
}

TEST_F(VersionWarningTest, TextsWithoutArgumentsAreCopiedAsTheyAre) {
  // No arguments belong to these texts, so their percent signs are plain characters. The phrase is
  // then put in for a %s, and its own %d must not be expanded at that point either.
  ASSERT_EQ(LocTextSet("has no version information", "is 100%d unknown"), 0);
  ASSERT_EQ(LocTextSet("You may receive this warning for other file drivers also.", "50% %s"), 0);
  std::string expected = EnglishVersionWarning("is 100%d unknown");
  // The text after the last line break is the closing sentence, the only part replaced here.
  expected.replace(expected.rfind('\n') + 1, std::string::npos, "50% %s");
  EXPECT_EQ(Compose(TagLibVerdict::kNoInformation, {0, 0}), expected);
}

// The tag library beside this program is of version 51.180.
TEST(CheckTagLibVersionTest, ACurrentLibraryPassesSilentlyAlsoWhenTwoThreadsCheckFirst) {
  // The spy is in place before the threads start, so a box from either of them would be recorded.
  test_support::MessageBoxSpy spy;
  // Starting from -1 shows that each thread stored a result of its own. The values are read only
  // after both joins, which order the writes before the reads.
  int32_t results[2] = {-1, -1};
  std::thread first([&] { results[0] = CheckTagLibVersion(kFormatDisplayName); });
  std::thread second([&] { results[1] = CheckTagLibVersion(kFormatDisplayName); });
  first.join();
  second.join();
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  // A further call, after the first checks have finished, must give the same answer.
  EXPECT_EQ(CheckTagLibVersion(kFormatDisplayName), 0);
  if (test_support::BoxTextsUnobservable() == nullptr) {
    EXPECT_TRUE(spy.boxes().empty());
  }
}

} // namespace
