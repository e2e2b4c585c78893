// The header records' text form, and reading them back from XMP packets
// that calstool wrote, that others changed, and that are damaged.
#include <gtest/gtest.h>

#include "cals/record_text.h"
#include "formats/xmp_packet.h"
#include "formats/xmp_records_reader.h"

namespace calstool {
namespace {

std::string Padded(const std::string &text) { return text + std::string(128 - text.size(), ' '); }

// Every byte value, in records that end in spaces or not, comes back.
TEST(RecordText, EveryByteComesBackAndOnlyPrintableAsciiIsLeftAsItIs) {
  std::string all;
  for (int byte = 0; byte < 128; ++byte)
    all += static_cast<char>(byte);
  std::string high;
  for (int byte = 128; byte < 256; ++byte)
    high += static_cast<char>(byte);
  for (const std::string &record : {all, high, Padded("rdensty: 0300"), Padded(""),
                                    Padded("  a%b "), std::string(127, ' ') + "x"}) {
    std::string text = RecordText(record);
    for (char c : text)
      EXPECT_TRUE(c >= 0x20 && c < 0x7f) << text;
    EXPECT_EQ(RecordFromText(text), record) << text;
  }
  EXPECT_EQ(RecordText(Padded("figid: 100% (x)\\")), "figid: 100%25 (x)\\");
  EXPECT_EQ(RecordText(Padded("caf\xE9\t")), "caf%E9%09");
  for (const char *bad : {"%", "%4", "%4g", "%e9", "caf\xC3\xA9", "tab\there"})
    EXPECT_EQ(RecordFromText(bad), std::nullopt) << bad;
  EXPECT_EQ(RecordFromText(std::string(129, 'x')), std::nullopt);
}

// A packet calstool wrote gives each page's records; one that lost a page,
// a property or its well-formedness, or whose items are not record texts,
// gives none.
TEST(XmpRecords, APacketGivesEveryPageItsRecordsOrNone) {
  XmpFacts facts;
  facts.title = "T & <x>";
  facts.producer = "calstool";
  facts.date = "2026-01-01T00:00:00Z";
  for (int page = 0; page < 3; ++page) {
    std::vector<std::string> records;
    for (int index = 0; index < kCalsRecordCount; ++index)
      records.push_back(Padded("p" + std::to_string(page) + " r" + std::to_string(index) +
                               " <&>\xFF"));
    facts.page_records.push_back(records);
  }
  const std::string packet = XmpPacket(facts);
  EXPECT_EQ(RecordsOfPagesInXmp(packet, 3), facts.page_records);

  auto without = [&packet](const std::string &what, const std::string &with) {
    std::string changed = packet;
    std::size_t at = changed.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return changed.replace(at, what.size(), with);
  };
  EXPECT_TRUE(RecordsOfPagesInXmp(packet, 2).empty());
  EXPECT_TRUE(RecordsOfPagesInXmp(packet, 4).empty());
  EXPECT_TRUE(RecordsOfPagesInXmp(packet.substr(0, packet.size() / 2), 3).empty());
  EXPECT_TRUE(RecordsOfPagesInXmp(without("<calshdr:record07>", "<calshdr:other>"), 3).empty());
  EXPECT_TRUE(
      RecordsOfPagesInXmp(without("</calshdr:record07>", "</calshdr:record07>\n<calshdr:record07>"
                                                         "<rdf:Seq><rdf:li/><rdf:li/><rdf:li/>"
                                                         "</rdf:Seq></calshdr:record07>"),
                          3)
          .empty());
  EXPECT_TRUE(RecordsOfPagesInXmp(without("<rdf:li>p1 r3", "<rdf:li>p1 %zz"), 3).empty());
  EXPECT_TRUE(RecordsOfPagesInXmp(without("<rdf:li>p1 r3", "<rdf:li>" + std::string(400, 'x')),
                                  3)
                  .empty());
  EXPECT_TRUE(RecordsOfPagesInXmp(without("<rdf:li>p1 r3", "<rdf:li><b>x</b>"), 3).empty());
  EXPECT_TRUE(RecordsOfPagesInXmp("", 1).empty());
  // Entities that grow without end are refused by expat, not expanded.
  std::string bomb = "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
  for (char name = 'b'; name <= 'k'; ++name)
    bomb += std::string("<!ENTITY ") + name + " \"&" + char(name - 1) + ";&" + char(name - 1) +
            ";&" + char(name - 1) + ";&" + char(name - 1) + ";&" + char(name - 1) + ";&" +
            char(name - 1) + ";&" + char(name - 1) + ";&" + char(name - 1) + ";\">";
  bomb += "]><x>&k;</x>";
  EXPECT_TRUE(RecordsOfPagesInXmp(bomb, 1).empty());
}

} // namespace
} // namespace calstool
