// The header's records, density and findings, and the layout that its
// rorient record gives under each rule.
#include "cals/header_layout.h"
#include "cals/header_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using calstool::CalsHeader;
using calstool::HeaderFinding;
using calstool::Layout;
using calstool::OrientationRule;

using Level = HeaderFinding::Level;

// The records a writer of the usual header puts down, with rorient and
// rdensty as given.
std::vector<std::string> UsualRecords(const std::string &rorient = "000,270",
                                      const std::string &rdensty = "0300") {
  // The position in this list is the record number that the tests use: rorient is 7, rpelcnt 8,
  // rdensty 9 and notes 10. Records 11 to 15 are blank, which makes 16 in all.
  return {"srcdocid: NONE", "dstdocid: NONE",     "txtfilid: NONE",         "figid: NONE",
          "srcgph: NONE",   "doccls: NONE",       "rtype: 1",               "rorient: " + rorient,
          "rpelcnt: 000012,000008",               "rdensty: " + rdensty,    "notes: NONE",
          "", "", "", "", ""};
}

// 16 records of 128 bytes, each padded with spaces.
std::string Header(const std::vector<std::string> &records) {
  // A record must not be longer than 128 characters, or the unsigned padding length wraps round.
  // Sixteen records make the 2048 bytes of a whole header.
  std::string header;
  for (const std::string &record : records)
    header += record + std::string(128 - record.size(), ' ');
  return header;
}

CalsHeader Parse(const std::vector<std::string> &records) {
  return calstool::ParseCalsHeader(Header(records));
}

// The finding about record whose text holds words, or null.
const HeaderFinding *FindingAbout(const CalsHeader &header, int record, const std::string &words) {
  // Returns the first match as a pointer into header.findings, so the header must outlive it; keep
  // the parsed header in a variable. Findings that belong to no record are looked up with record
  // -1.
  for (const HeaderFinding &finding : header.findings)
    if (finding.record == record && finding.text.find(words) != std::string::npos)
      return &finding;
  return nullptr;
}

// One line for each finding, shown when an expectation fails.
std::string FindingsOf(const CalsHeader &header) {
  std::string all;
  for (const HeaderFinding &finding : header.findings)
    all += std::string(calstool::LevelName(finding.level)) + " " +
           std::to_string(finding.record) + ": " + finding.text + "\n";
  return all;
}

// The value starts after the first colon, so "sheet 2: detail" keeps its own, and spaces at the
// end are dropped. Text without a keyword is kept as a value and gives the one finding expected
// here; the blank records give none.
TEST(CalsHeader, RecordsKeepTheirKeywordsAndValuesInFileOrder) {
  std::vector<std::string> records = UsualRecords();
  records[0] = "srcdocid: DRW-1234 rev. B   ";
  records[3] = "figid: sheet 2: detail";
  records[10] = "notes: pump housing";
  records[12] = "no keyword here";
  CalsHeader header = Parse(records);
  ASSERT_EQ(header.records.size(), 16u);
  EXPECT_EQ(header.records[0].keyword, "srcdocid");
  EXPECT_EQ(header.records[0].value, "DRW-1234 rev. B");
  EXPECT_EQ(header.records[3].keyword, "figid");
  EXPECT_EQ(header.records[3].value, "sheet 2: detail");
  EXPECT_EQ(header.records[10].value, "pump housing");
  EXPECT_EQ(header.records[11].keyword, "");
  EXPECT_EQ(header.records[11].value, "");
  EXPECT_EQ(header.records[12].keyword, "");
  EXPECT_EQ(header.records[12].value, "no keyword here");
  EXPECT_NE(FindingAbout(header, 12, "no keyword"), nullptr) << FindingsOf(header);
  EXPECT_EQ(header.findings.size(), 1u) << FindingsOf(header);
}

// A density that is odd but in range is kept along with its finding, as 150 and 9999 show, while
// one out of range leaves no density at all. The value of twenty nines is too large even for 64
// bits, so it checks that overflow does not end in some number within the range.
TEST(CalsHeader, DensityIsANumberFromOneTo9999) {
  const struct {
    const char *value;
    std::optional<int> density;
    const char *finding; // words of the finding about record 9, or ""
  } cases[] = {
      {"0200", 200, ""},
      {"  400", 400, ""},
      {"1200", 1200, ""},
      {"0150", 150, "not one of the usual"},
      {"9999", 9999, "not one of the usual"},
      {"0300 dpi", 300, "text follows"},
      {"0000", std::nullopt, "not a number from 1 to 9999"},
      {"10000", std::nullopt, "not a number from 1 to 9999"},
      {"99999999999999999999", std::nullopt, "not a number from 1 to 9999"},
      {"-200", std::nullopt, "not a number from 1 to 9999"},
      {"", std::nullopt, "not a number from 1 to 9999"},
  };
  for (const auto &c : cases) {
    CalsHeader header = Parse(UsualRecords("000,270", c.value));
    EXPECT_EQ(header.density, c.density) << c.value;
    // Empty words mean that the whole header must give no findings, not just record 9.
    if (*c.finding)
      EXPECT_NE(FindingAbout(header, 9, c.finding), nullptr)
          << c.value << "\n" << FindingsOf(header);
    else
      EXPECT_TRUE(header.findings.empty()) << c.value << "\n" << FindingsOf(header);
  }
  std::vector<std::string> records = UsualRecords();
  // A blank record has no keyword, unlike "rdensty: " with an empty value above, so the finding is
  // about the header as a whole and carries -1.
  records[9] = "";
  CalsHeader missing = Parse(records);
  EXPECT_EQ(missing.density, std::nullopt);
  EXPECT_NE(FindingAbout(missing, -1, "no density record"), nullptr) << FindingsOf(missing);
}

TEST(CalsHeader, FindingsNameTheRecordAndTheirLevel) {
  const struct {
    int record;
    // A std::string, because one case holds a zero byte that would end a C string; its length of
    // 10 is given for the same reason.
    std::string text;
    Level level;
    const char *words;
  } cases[] = {
      {0, "scrdocid: NONE", Level::Warning, "misspelt keyword \"scrdocid\" (\"srcdocid\""},
      {5, "docls: NONE", Level::Warning, "misspelt keyword \"docls\" (\"doccls\""},
      {9, "rdensity: 0200", Level::Warning,
       "misspelt keyword \"rdensity\" (\"rdensty\" is meant); its density is read"},
      {9, "rdnesty: 200", Level::Error,
       "misspelt keyword \"rdnesty\" (\"rdensty\" is meant); the record is not read"},
      {4, "colour: red", Level::Warning, "unknown keyword \"colour\""},
      {10, std::string("notes: line one\r\nline two"), Level::Warning, "line ends"},
      {10, std::string("notes: a\0b", 10), Level::Warning, "control bytes"},
      {10, "notes: caf\xE9", Level::Warning, "not ASCII"},
      {7, "rorient: 045,270", Level::Error, "other than 0, 90, 180 or 270"},
      {7, "rorient: 000,300", Level::Error, "other than 0, 90, 180 or 270"},
  };
  // Each case replaces one record of an otherwise usual header, so the finding can be put down to
  // that record.
  for (const auto &c : cases) {
    std::vector<std::string> records = UsualRecords();
    records[c.record] = c.text;
    CalsHeader header = Parse(records);
    const HeaderFinding *finding = FindingAbout(header, c.record, c.words);
    ASSERT_NE(finding, nullptr) << c.text << "\n" << FindingsOf(header);
    EXPECT_EQ(finding->level, c.level) << c.text;
  }

  // After the swap rdensty is record 8 and rpelcnt record 9, which is out of order, yet the
  // density must still be read. The second rorient, in record 13, must win over record 7: the pel
  // path is 90 and not 0.
  std::vector<std::string> swapped = UsualRecords();
  std::swap(swapped[8], swapped[9]);
  swapped[13] = "rorient: 090,270";
  CalsHeader header = Parse(swapped);
  EXPECT_NE(FindingAbout(header, 9, "\"rpelcnt\" comes after \"rdensty\""), nullptr)
      << FindingsOf(header);
  EXPECT_NE(FindingAbout(header, 13, "record 7 too; the last one counts"), nullptr)
      << FindingsOf(header);
  EXPECT_EQ(header.rorient_record, 13);
  EXPECT_EQ(header.pel_path, 90);
  EXPECT_EQ(header.density, 300);
}

TEST(CalsHeader, AShortOrOddHeaderIsReadWithoutHarm) {
  CalsHeader empty = calstool::ParseCalsHeader("");
  EXPECT_TRUE(empty.records.empty());
  EXPECT_EQ(empty.density, std::nullopt);
  // Seven whole records and 12 bytes of the eighth: "rorient: " takes 9 of them, which leaves
  // "000" as the value.
  std::string cut = Header(UsualRecords()).substr(0, 128 * 7 + 12);
  CalsHeader partial = calstool::ParseCalsHeader(cut);
  ASSERT_EQ(partial.records.size(), 8u);
  EXPECT_EQ(partial.records[7].value, "000");
  EXPECT_NE(FindingAbout(partial, 7, "ends inside"), nullptr) << FindingsOf(partial);
  // Every byte value, 16 times over.
  std::string noise;
  // 7 has no factor in common with 256, so each run of 256 bytes holds every byte value once. The
  // 2048 bytes must still split into 16 records.
  for (int i = 0; i < 2048; ++i)
    noise += static_cast<char>(i * 7 % 256);
  EXPECT_EQ(calstool::ParseCalsHeader(noise).records.size(), 16u);
}

// One rorient value and the layout expected from it. An empty forced lets LayoutOfHeader choose
// the rule; from_header is false where the layout must come from driver_rotation instead.
struct LayoutCase {
  const char *rorient;
  std::optional<OrientationRule> forced;
  int driver_rotation;
  Layout layout;
  OrientationRule rule;
  bool from_header;
};

// Under the relative rule the line progression is counted from the pel path, under the absolute
// rule from the page. So 090,270 read as relative points to (90 + 270) % 360 = 0 and must give the
// same layout as 090,000 read as absolute: a plain turn of 90. A relative progression of 90
// mirrors the page and adds a half turn: 090,090 gives 90 + 180 = 270.
TEST(HeaderLayout, EachRuleAndTheDetectedOne) {
  constexpr auto kRelative = OrientationRule::Relative;
  constexpr auto kAbsolute = OrientationRule::Absolute;
  const LayoutCase cases[] = {
      // The relative rule: 270 is a plain turn, 90 the same page mirrored.
      {"000,270", std::nullopt, 0, {false, 0}, kRelative, true},
      {"090,270", std::nullopt, 90, {false, 90}, kRelative, true},
      {"270,270", std::nullopt, 270, {false, 270}, kRelative, true},
      {"000,090", std::nullopt, 0, {true, 180}, kRelative, true},
      {"090,090", std::nullopt, 90, {true, 270}, kRelative, true},
      // The ambiguous pel path: a half turn or a mirror, by the rule.
      {"180,270", std::nullopt, 180, {false, 180}, kRelative, true},
      {"180,270", kAbsolute, 180, {true, 0}, kAbsolute, true},
      {"180,090", kAbsolute, 180, {false, 180}, kAbsolute, true},
      {"180,090", std::nullopt, 180, {true, 0}, kRelative, true},
      // A line progression along the pixels can only be absolute.
      {"090,000", std::nullopt, 90, {false, 90}, kAbsolute, true},
      {"270,000", std::nullopt, 270, {true, 90}, kAbsolute, true},
      {"090,180", std::nullopt, 90, {true, 270}, kAbsolute, true},
      // Forced, a rule that does not fit falls back to the rotation.
      {"090,000", kRelative, 90, {false, 90}, kRelative, false},
      {"090,270", kAbsolute, 90, {false, 90}, kAbsolute, false},
      {"000,000", std::nullopt, 0, {false, 0}, kRelative, false},
      {"045,270", std::nullopt, 0, {false, 0}, kRelative, false},
      {"270", std::nullopt, 270, {false, 270}, kRelative, false},
      {"none", std::nullopt, 0, {false, 0}, kRelative, false},
      {"-90,270", std::nullopt, 0, {false, 0}, kRelative, false},
  };
  for (const LayoutCase &c : cases) {
    CalsHeader header = Parse(UsualRecords(c.rorient));
    // A fresh list for each case, so the count below covers only what LayoutOfHeader adds; what
    // the parser found, as for 045,270, stays in header.findings.
    std::vector<HeaderFinding> findings;
    calstool::HeaderLayout got =
        calstool::LayoutOfHeader(header, c.driver_rotation, c.forced, findings);
    // The suffix tells apart cases that share a rorient value, such as 180,270 with and without a
    // forced rule.
    std::string label = std::string(c.rorient) + (c.forced ? " forced" : "");
    EXPECT_EQ(got.layout.mirrored, c.layout.mirrored) << label;
    EXPECT_EQ(got.layout.turn, c.layout.turn) << label;
    EXPECT_EQ(got.rule, c.rule) << label;
    EXPECT_EQ(got.from_header, c.from_header) << label;
    // Choosing the absolute rule unasked is worth a warning, while falling back to the driver's
    // rotation is an error. A forced rule that fits, such as 180,270 under the absolute rule,
    // leaves nothing.
    bool detected = !c.forced && c.rule == kAbsolute;
    // A detected rule and a fall-back each leave one finding on record 7.
    ASSERT_EQ(findings.size(), detected || !c.from_header ? 1u : 0u) << label;
    if (!findings.empty()) {
      EXPECT_EQ(findings[0].record, 7) << label;
      EXPECT_EQ(findings[0].level, detected ? Level::Warning : Level::Error) << label;
    }
  }
}

// The layout is the same as a readable 000,270 would give, so only from_header shows that it came
// from the driver's rotation. The missing record is reported by the parser, hence the look in
// header and not in findings.
TEST(HeaderLayout, NoRorientRecordIsTheDriversRotation) {
  std::vector<std::string> records = UsualRecords();
  records[7] = "";
  CalsHeader header = Parse(records);
  std::vector<HeaderFinding> findings;
  calstool::HeaderLayout got = calstool::LayoutOfHeader(header, 0, std::nullopt, findings);
  EXPECT_EQ(got.layout, (Layout{false, 0}));
  EXPECT_FALSE(got.from_header);
  EXPECT_NE(FindingAbout(header, -1, "no rorient record"), nullptr) << FindingsOf(header);
}

} // namespace
