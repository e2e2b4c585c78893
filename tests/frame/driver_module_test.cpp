// The real driver module, loaded as a host loads it: its entry table
// against its exports by name, and a CALS file written and read back only
// through the table.
#include "ruzivoz/ruzivoz.h"
#include "temp_dir.h"
#include "vezavoru/vezavoru.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

using test_support::TempDir;

// Loads the driver module at run time and works it through the entry table that its setup function
// fills. The fixture loads the library and has all 26 slots filled before a test body runs, and
// frees the library afterwards, so table addresses hold only within one test. Some tests compare
// slots as plain integers with the exports found by name. The others call through the slots, the
// longest writing a document in pieces, checking the file's bytes and reading it back. The
// position of a name in this list is its slot number.
constexpr const char *kSlotNames[26] = {
    "RuzIvozNew",          "RuzIvozNew2",         "RuzIvozFree",          "RuzIvozError",
    "RuzIvozDocOpen",      "RuzIvozDocClose",     "RuzIvozDocTags",       "RuzIvozDocPageCount",
    "RuzIvozDocPageCheck", "RuzIvozDocPageMove",  "RuzIvozDocPageDelete", "RuzIvozPageOpen",
    "RuzIvozPageReset",    "RuzIvozPageClose",    "RuzIvozPageTags",      "RuzIvozPageRead",
    "RuzIvozPageWrite",    "RuzIvozPageGetData",  "RuzIvozGetName",       "RuzIvozSetIOFns",
    "RuzIvozGetIOFns",     "RuzIvozGetFormatCount", "RuzIvozGetFormatName", "RuzIvozGetIOFnsW",
    "RuzIvozGetFormatNameW", "RuzIvozSetIOFnsW"};

using Slots = std::array<uintptr_t, 26>;

// Copies the table byte for byte, which needs a table no larger than the 26 addresses of the
// array. Functions of different signatures can then be compared by slot number.
Slots SlotsOf(const DriverEntryTable &table) {
  Slots slots;
  std::memcpy(slots.data(), &table, sizeof table);
  return slots;
}

class DriverModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    module_ = LoadLibraryW(WSTR("ruzivoz"));
    ASSERT_NE(module_, nullptr) << "the driver module beside this program";
    auto setup = ProcAs<ZelIFSetupExFn>(GetProcAddress(module_, "ZelIFSetupEx"));
    ASSERT_NE(setup, nullptr);
    // Zeroed first, so a slot that setup leaves alone reads as 0 and cannot pass for an export.
    std::memset(&table_, 0, sizeof table_);
    int32_t version = 0;
    ASSERT_EQ(setup(&version, &table_, 26), 0);
    ASSERT_EQ(version, 199);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so the handle may still be
    // null here.
    if (module_ != nullptr)
      FreeLibrary(module_);
  }

  HMODULE module_ = nullptr;
  DriverEntryTable table_;
};

TEST_F(DriverModuleTest, EverySlotIsTheExportOfItsName) {
  const Slots slots = SlotsOf(table_);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    FARPROC by_name = GetProcAddress(module_, kSlotNames[i]);
    ASSERT_NE(by_name, nullptr) << kSlotNames[i];
    EXPECT_EQ(slots[i], reinterpret_cast<uintptr_t>(by_name)) << "slot " << i;
  }
  // Slot 6 (document tags) and slot 14 (page tags) hold one function, and so do slots 19 and 25,
  // the two forms of setting the IO functions.
  EXPECT_EQ(slots[6], slots[14]);
  EXPECT_EQ(slots[19], slots[25]);
}

TEST_F(DriverModuleTest, SetupByNameFillsTheSame23Slots) {
  auto setup = ProcAs<int32_t(RUZ_CALL *)(int32_t *, DriverEntryTable *)>(
      GetProcAddress(module_, "ZelIFSetup"));
  ASSERT_NE(setup, nullptr);
  DriverEntryTable table;
  std::memset(&table, 0, sizeof table);
  int32_t version = 0;
  ASSERT_EQ(setup(&version, &table), 0);
  EXPECT_EQ(version, 199);
  const Slots filled = SlotsOf(table);
  const Slots expected = SlotsOf(table_);
  // Slots 23 to 25 must keep the 0 from the memset. The level of 26 used by the fixture fills
  // them, so the two tables differ just there.
  for (std::size_t i = 0; i < filled.size(); ++i)
    EXPECT_EQ(filled[i], i < 23 ? expected[i] : 0u) << "slot " << i;
}

TEST_F(DriverModuleTest, FormatQueriesThroughTheTable) {
  char name[64] = {};
  ASSERT_EQ(table_.GetName(name), 0);
  EXPECT_STREQ(name, "CALS Files (*.CAL)");
  int16_t count = 0;
  EXPECT_EQ(table_.GetFormatCount(FORMAT_ACCESS_WRITE, 0, &count), 1);
  EXPECT_EQ(count, 1);
  auto info = std::make_unique<FormatInfoW>();
  // The record's address travels as an integer, followed by its size in bytes.
  ASSERT_EQ(table_.GetFormatNameW(0, 0, 0, reinterpret_cast<intptr_t>(info.get()),
                                  sizeof(FormatInfoW)),
            0);
  EXPECT_EQ(info->format_code, FMT_CALS);
  EXPECT_EQ(info->encodings[0].compression_code, 4);
}

// Bytes that differ from one offset to the next.
std::string CodedData(std::size_t size) {
  std::string bytes(size, '\0');
  // A fixed seed gives the same bytes on every run. The unsigned arithmetic wraps at 32 bits, and
  // the top eight bits of the state become the byte.
  uint32_t state = 12345;
  for (char &byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

TEST_F(DriverModuleTest, WritesAndReadsACalsFileThroughTheTable) {
  TempDir dir;
  const std::string path = (dir / "through-table.cal").string();
  const std::string data = CodedData(20000);
  const DriverEntryTable &t = table_;

  CalsDoc *doc = nullptr;
  ASSERT_EQ(t.New(&doc), 0);
  TagList tags = t.DocTags(doc);
  // The file name goes into the document's tags before DocOpen, which takes no path of its own.
  ASSERT_EQ(TagSetData(TagListFind(tags, TAG_FILE_NAME), 0, TAG_TYPE_ASCII, 0, path.c_str()), 0);
  ASSERT_EQ(t.DocOpen(doc), 0);
  EXPECT_EQ(t.DocPageCount(doc), 0);
  CalsPage *page = nullptr;
  ASSERT_EQ(t.PageOpen(doc, &page, 1, RUZIVOZ_PAGE_WRITE), 0);
  TagList page_tags = t.PageTags(page);
  TagSetLong(TagListFind(page_tags, TAG_IMAGE_WIDTH), 1728);
  TagSetLong(TagListFind(page_tags, TAG_IMAGE_LENGTH), 2200);
  // The 20000 bytes go out as pieces of 7000, 7000 and 6000, so the file must join several writes
  // without gaps.
  for (std::size_t at = 0; at < data.size(); at += 7000) {
    int32_t piece = static_cast<int32_t>(std::min<std::size_t>(7000, data.size() - at));
    ASSERT_EQ(t.PageWrite(page, data.data() + at, piece), piece);
  }
  EXPECT_EQ(t.PageClose(page), 0);
  // No DocClose comes before this Free, so the file read below must be complete after PageClose
  // and Free alone.
  EXPECT_EQ(t.Free(doc), 0);

  const std::string file = test_support::ReadBytes(dir / "through-table.cal");
  // The data follows a header of 2048 bytes, which makes 22048 in all, and is stored unchanged.
  ASSERT_EQ(file.size(), 2048 + data.size());
  EXPECT_EQ(file.compare(0, 9, "srcdocid:"), 0);
  EXPECT_EQ(file.substr(2048), data);

  doc = nullptr;
  ASSERT_EQ(t.New(&doc), 0);
  tags = t.DocTags(doc);
  ASSERT_EQ(TagSetData(TagListFind(tags, TAG_FILE_NAME), 0, TAG_TYPE_ASCII, 0, path.c_str()), 0);
  ASSERT_EQ(t.DocOpen(doc), 0);
  EXPECT_EQ(t.DocPageCount(doc), 1);
  ASSERT_EQ(t.PageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ), 0);
  page_tags = t.PageTags(page);
  intptr_t width = 0, length = 0, compression = 0;
  EXPECT_EQ(TagGetLong(TagListFind(page_tags, TAG_IMAGE_WIDTH), &width), 0);
  EXPECT_EQ(TagGetLong(TagListFind(page_tags, TAG_IMAGE_LENGTH), &length), 0);
  EXPECT_EQ(TagGetLong(TagListFind(page_tags, TAG_COMPRESSION), &compression), 0);
  EXPECT_EQ(width, 1728);
  EXPECT_EQ(length, 2200);
  EXPECT_EQ(compression, 4);

  std::string read;
  char buffer[5000];
  int32_t got = 0;
  // The loop would stop at 0 as well as at -1. The checks after it demand -1 together with the
  // end-of-data error, so a plain 0 at the end fails.
  while ((got = t.PageRead(page, buffer, sizeof buffer)) > 0)
    read.append(buffer, static_cast<std::size_t>(got));
  EXPECT_EQ(got, -1);
  EXPECT_EQ(t.Error(doc), ERR_END_OF_DATA);
  EXPECT_EQ(read, data);

  // After the end of the data, a reset must bring reading back to the first byte.
  ASSERT_EQ(t.PageReset(page), 0);
  ASSERT_EQ(t.PageRead(page, buffer, 100), 100);
  EXPECT_EQ(std::string(buffer, 100), data.substr(0, 100));
  EXPECT_EQ(t.PageClose(page), 0);
  EXPECT_EQ(t.DocClose(doc), 0);
  EXPECT_EQ(t.Free(doc), 0);
}

} // namespace
