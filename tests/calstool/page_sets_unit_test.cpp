// The parts of calstool's documents of many pages: the header records
// carried in a TIFF page's ImageDescription, and the natural order the
// pages of a folder take.
#include <gtest/gtest.h>

#include "archive/natural_order.h"
#include "formats/tiff_header_records.h"

#include <algorithm>
#include <string>
#include <vector>

namespace calstool {
namespace {

std::string Padded(const std::string &text) { return text + std::string(128 - text.size(), ' '); }

std::vector<std::string> Header() {
  std::vector<std::string> records;
  for (const char *text :
       {"srcdocid: DWG (rev. 2) \\ 100%", "dstdocid: NONE", "txtfilid: NONE", "figid: f\xE9\x01",
        "srcgph: NONE", "doccls: NONE", "rtype: 1", "rorient: 090,270",
        "rpelcnt: 000037,000023", "rdensty: 0300", "notes: line\nbreak", "", "", "", "", ""})
    records.push_back(Padded(text));
  records.back() = std::string(128, '\xFF'); // no padding at all
  return records;
}

// What calstool writes comes back byte for byte, and is one line a record.
TEST(TiffHeaderRecords, TheDescriptionGivesTheSameRecordsBack) {
  std::string description = TiffDescriptionOfRecords(Header());
  EXPECT_EQ(std::count(description.begin(), description.end(), '\n'), 16);
  for (char c : description)
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << description;
  EXPECT_EQ(RecordsOfTiffDescription(description), Header());
}

// A header that is not 16 whole records gets no description, and a text
// that calstool did not write (another program's description, or one
// changed since) gives no records: the page gets calstool's own header.
TEST(TiffHeaderRecords, AnythingElseGivesNone) {
  std::vector<std::string> short_header = Header();
  short_header.pop_back();
  EXPECT_EQ(TiffDescriptionOfRecords(short_header), "");
  std::vector<std::string> short_record = Header();
  short_record[3].pop_back();
  EXPECT_EQ(TiffDescriptionOfRecords(short_record), "");

  std::string ours = TiffDescriptionOfRecords(Header());
  std::string first_line = ours.substr(0, ours.find('\n'));
  const std::string others[] = {
      "",
      "Scanned by a scanner",
      first_line,                                      // no records
      ours.substr(0, ours.rfind('\n')),                // 15 records
      ours + "\nrtype: 1",                             // 17
      ours.substr(0, ours.size() - 1) + "%G0",         // a broken escape
      ours + std::string(129, 'x'),                    // a record over 128 bytes
      "x" + ours,                                      // another first line
      first_line + "\r" + ours.substr(first_line.size()), // another line end
  };
  for (const std::string &text : others)
    EXPECT_TRUE(RecordsOfTiffDescription(text).empty()) << text;
}

TEST(NaturalOrder, NumbersCountAsNumbers) {
  std::vector<std::string> names = {"sheet-10.cal", "sheet-2.cal", "Sheet-3.cal", "sheet-1.cal",
                                    "sheet-02.cal", "sheet.cal",   "sheet-1b.cal", "sheet-1a.cal",
                                    "sheet-001.cal", "sheet-99999999999999999999.cal",
                                    "sheet-100000000000000000000.cal"};
  std::sort(names.begin(), names.end(),
            [](const std::string &a, const std::string &b) { return NaturallyBefore(a, b); });
  const std::vector<std::string> expected = {
      "Sheet-3.cal",     "sheet-001.cal", "sheet-1.cal",
      "sheet-1a.cal",    "sheet-1b.cal",  "sheet-02.cal",
      "sheet-2.cal",     "sheet-10.cal",  "sheet-99999999999999999999.cal",
      "sheet-100000000000000000000.cal", "sheet.cal"};
  EXPECT_EQ(names, expected);
  EXPECT_FALSE(NaturallyBefore("a1", "a1"));
  EXPECT_TRUE(NaturallyBefore("a", "a1"));
  EXPECT_FALSE(NaturallyBefore("a1", "a"));
}

} // namespace
} // namespace calstool
