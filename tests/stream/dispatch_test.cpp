// The dispatch hands each table the name in its width and every other
// argument unchanged.
#include "builtin_streams.h"
#include "dispatch.h"
#include "textconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the thin calls that go through an IOFuncs table, using slots that record or encode what
// they are given. The recording slots write to the shared variable last, and a test clears it
// before each call and inspects it afterwards. A slot gets its name as a plain pointer, so the
// test must set wide_table before calling to say how the name is to be read. The close, write,
// read and seek slots need no record, as their results are computed from their arguments. A final
// test compares the two built-in tables entry by entry.
struct Recorded {
  std::string ansi_name;
  WString wide_name;
  int32_t format = 0, open_param = 0, flags = 0, context = 0;
  const void *base_url = nullptr;
  const char *slot = "";
};
Recorded last;
bool wide_table = false;

// Copies the characters, so the name can be checked after the call has returned. Reading it in the
// wrong width would give a different text.
void RecordName(const void *name) {
  if (wide_table)
    last.wide_name = static_cast<const WCHAR *>(name);
  else
    last.ansi_name = static_cast<const char *>(name);
}

int32_t RUZ_CALL RecordCreate(const void *name, int32_t format, int32_t open_param,
                              const void *base_url, int32_t flags) {
  RecordName(name);
  // Sets every field anew but keeps the names that RecordName has just stored, which is why that
  // call comes first.
  last = {last.ansi_name, last.wide_name, format, open_param, flags, 0, base_url, "create"};
  return 11;
}
int32_t RUZ_CALL RecordOpen(const void *name, int32_t format, int32_t open_param,
                            const void *base_url, int32_t flags) {
  RecordName(name);
  last = {last.ansi_name, last.wide_name, format, open_param, flags, 0, base_url, "open"};
  return 12;
}
int32_t RUZ_CALL RecordRemove(const void *name, int32_t context) {
  RecordName(name);
  last.context = context;
  last.slot = "remove";
  // Each recording slot has its own result, 11, 12 or -13, so a call sent to the wrong slot also
  // shows in what it returns.
  return -13;
}

IOFuncs RecordingTable(uintptr_t version) {
  IOFuncs table{};
  table.version = version;
  table.create = RecordCreate;
  table.open = RecordOpen;
  table.remove = RecordRemove;
  return table;
}

// Builds the digits from the lowest up, putting each in front. The loop runs at least once, so 0
// gives "0" and not an empty text.
std::string ToHex(uintptr_t value) {
  const char digits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

struct VersionCase {
  uintptr_t version;
  bool expect_wide;
};

// GoogleTest finds this by its name and argument types and uses it to print the parameter of a
// failing case.
void PrintTo(const VersionCase &c, std::ostream *os) { *os << "version " << c.version; }

class DispatchByVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DispatchByVersion, NameWidthFollowsVersionAndOtherArgumentsPassUnchanged) {
  const VersionCase param = GetParam();
  IOFuncs table = RecordingTable(param.version);
  wide_table = param.expect_wide;
  // A name outside ASCII shows that the ANSI copy is a real conversion.
  const WString name = WSTR("dir/b\u00e9ta.cal");
  static const char base[] = "http://base/";

  // Without this, values left by an earlier call could satisfy the checks.
  last = {};
  EXPECT_EQ(CallOpen(&table, name.c_str(), 0xC0000, 0x5A454C56, base, 0x1234), 12);
  EXPECT_STREQ(last.slot, "open");
  EXPECT_EQ(last.format, 0xC0000);
  EXPECT_EQ(last.open_param, 0x5A454C56);
  EXPECT_EQ(last.base_url, static_cast<const void *>(base)); // the address, not a copy
  EXPECT_EQ(last.flags, 0x1234);

  last = {};
  EXPECT_EQ(CallCreate(&table, name.c_str(), 7, -8, nullptr, 9), 11);
  EXPECT_STREQ(last.slot, "create");
  EXPECT_EQ(last.format, 7);
  EXPECT_EQ(last.open_param, -8);
  EXPECT_EQ(last.base_url, nullptr);
  EXPECT_EQ(last.flags, 9);

  last = {};
  EXPECT_EQ(CallRemove(&table, name.c_str(), 0x7777), -13);
  EXPECT_EQ(last.context, 0x7777);
  if (param.expect_wide) {
    EXPECT_EQ(last.wide_name, name);
  } else {
    // The ANSI copy is converted back to wide and compared, so the test does not depend on which
    // bytes the code page uses for the accented letter.
    EXPECT_EQ(ToWideString(last.ansi_name), name);
    EXPECT_TRUE(last.wide_name.empty());
  }
}

// Version 5 expects ANSI, so the wide name is for 4 exactly and not for 4 and above. 0x10004 has 4
// in its low half and counts as 4.
INSTANTIATE_TEST_SUITE_P(Versions, DispatchByVersion,
                         ::testing::Values(VersionCase{3, false}, VersionCase{4, true},
                                           VersionCase{5, false},
                                           VersionCase{0x10004, true}, // high half not read
                                           VersionCase{0x10003, false}),
                         [](const ::testing::TestParamInfo<VersionCase> &info) {
                           // Test names may hold only letters, digits and underscores, which hex
                           // digits satisfy.
                           return "version_0x" + ToHex(info.param.version);
                         });

int32_t RUZ_CALL FixedClose(int32_t handle) { return handle + 1; }
// Each argument has its own weight, so swapped ones change the sum: handle 3, count 5 and a buffer
// give 300 + 5 + 1 = 306.
int32_t RUZ_CALL FixedWrite(int32_t handle, const void *bytes, int32_t count) {
  return handle * 100 + count + (bytes != nullptr ? 1 : 0);
}
int32_t RUZ_CALL FixedRead(int32_t handle, void *buffer, int32_t count) {
  std::memset(buffer, 'r', static_cast<size_t>(count));
  return -handle;
}
// Handle 2, offset -4 and origin 1 give 2000 - 40 + 1 = 1961.
int32_t RUZ_CALL FixedSeek(int32_t handle, int32_t offset, int32_t origin) {
  return handle * 1000 + offset * 10 + origin;
}

TEST(SlotWrappers, PassArgumentsInOrderAndReturnTheSlotResultUnchanged) {
  IOFuncs table{};
  table.close = FixedClose;
  table.write = FixedWrite;
  table.read = FixedRead;
  table.seek = FixedSeek;
  char buffer[4] = {};
  EXPECT_EQ(CallClose(&table, 41), 42);
  EXPECT_EQ(CallWrite(&table, 3, buffer, 5), 306);
  EXPECT_EQ(CallRead(&table, 7, buffer, 2), -7);
  EXPECT_EQ(std::string(buffer, 2), "rr");
  EXPECT_EQ(CallSeek(&table, 2, -4, 1), 2000 - 40 + 1);
}

TEST(BuiltinTables, WideAndAnsiTablesHoldTheirEntriesAndZeroReservedSlots) {
  const IOFuncs &wide = WideBuiltinTable();
  const IOFuncs &ansi = AnsiBuiltinTable();
  EXPECT_EQ(wide.version, 4u);
  EXPECT_EQ(ansi.version, 3u);
  EXPECT_EQ(wide.create, &StreamCreate);
  EXPECT_EQ(wide.remove, &StreamRemove);
  EXPECT_EQ(wide.open, &StreamOpen);
  EXPECT_EQ(ansi.create, &StreamCreateA);
  EXPECT_EQ(ansi.remove, &StreamRemoveA);
  EXPECT_EQ(ansi.open, &StreamOpenA);
  // These four slots take a handle and no name, so both tables share the same functions.
  for (const IOFuncs *table : {&wide, &ansi}) {
    EXPECT_EQ(table->close, &StreamClose);
    EXPECT_EQ(table->write, &StreamWrite);
    EXPECT_EQ(table->read, &StreamRead);
    EXPECT_EQ(table->seek, &StreamSeek);
    for (void *slot : table->reserved)
      EXPECT_EQ(slot, nullptr);
  }
}

} // namespace
