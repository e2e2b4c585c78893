// The setup functions: which slots each interface level fills, what stays
// the host's, the version, and the shared functions.
#include "ruzivoz/ruzivoz.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Calls the setup functions directly on a table whose slots hold recognisable marks, then compares
// it slot by slot with the driver's functions. A slot that setup fills must hold the function of
// its position, and one beyond the level must still hold its mark. Both tables are copied into
// arrays of integers for this, since the functions differ in type.
constexpr std::size_t kSlots = 26;
// The copies with memcpy between table and array rely on this equality.
static_assert(sizeof(DriverEntryTable) == kSlots * sizeof(void *), "26 address slots");

using Slots = std::array<uintptr_t, kSlots>;

// The host's table before setup: every slot a value of its own.
DriverEntryTable HostTable() {
  // Slot 3, for example, gets 0xC0DE0003. Since no two marks are equal, a moved mark shows up as
  // well as an overwritten one.
  Slots marks;
  for (std::size_t i = 0; i < kSlots; ++i)
    marks[i] = 0xC0DE0000u + i;
  DriverEntryTable table;
  std::memcpy(&table, marks.data(), sizeof table);
  return table;
}

Slots SlotsOf(const DriverEntryTable &table) {
  Slots slots;
  std::memcpy(slots.data(), &table, sizeof table);
  return slots;
}

// Turns a function pointer of any signature into an integer, so that all 26 fit in one array.
template <typename Fn> uintptr_t Address(Fn function) {
  return reinterpret_cast<uintptr_t>(function);
}

// The functions of the 26 slots, in slot order.
Slots DriverFunctions() {
  // The order is the expectation itself: an entry's index is its slot. The first 23 end with
  // RuzIvozGetFormatName at index 22, and the three W functions take slots 23 to 25.
  return {Address(RuzIvozNew),          Address(RuzIvozNew2),
          Address(RuzIvozFree),         Address(RuzIvozError),
          Address(RuzIvozDocOpen),      Address(RuzIvozDocClose),
          Address(RuzIvozDocTags),      Address(RuzIvozDocPageCount),
          Address(RuzIvozDocPageCheck), Address(RuzIvozDocPageMove),
          Address(RuzIvozDocPageDelete), Address(RuzIvozPageOpen),
          Address(RuzIvozPageReset),    Address(RuzIvozPageClose),
          Address(RuzIvozPageTags),     Address(RuzIvozPageRead),
          Address(RuzIvozPageWrite),    Address(RuzIvozPageGetData),
          Address(RuzIvozGetName),      Address(RuzIvozSetIOFns),
          Address(RuzIvozGetIOFns),     Address(RuzIvozGetFormatCount),
          Address(RuzIvozGetFormatName), Address(RuzIvozGetIOFnsW),
          Address(RuzIvozGetFormatNameW), Address(RuzIvozSetIOFnsW)};
}

// Slots 0 to filled - 1 hold the driver's functions, the rest the host's marks.
void ExpectFilled(const DriverEntryTable &table, std::size_t filled) {
  const Slots slots = SlotsOf(table);
  const Slots functions = DriverFunctions();
  // HostTable gives the same marks on each call, so a fresh table stands for the state before
  // setup.
  const Slots marks = SlotsOf(HostTable());
  for (std::size_t i = 0; i < kSlots; ++i)
    EXPECT_EQ(slots[i], i < filled ? functions[i] : marks[i]) << "slot " << i;
}

TEST(EntryTableTest, SetupFillsTheFirst23Slots) {
  DriverEntryTable table = HostTable();
  int32_t version = 0;
  EXPECT_EQ(ZelIFSetup(&version, &table), 0);
  EXPECT_EQ(version, 199);
  ExpectFilled(table, 23);
}

// The level passed to ZelIFSetupEx and the number of slots it should fill.
struct LevelCase {
  int32_t level;
  std::size_t filled;
};

class SetupExLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SetupExLevelTest, FillsTheSlotsOfTheLevel) {
  DriverEntryTable table = HostTable();
  int32_t version = 0;
  EXPECT_EQ(ZelIFSetupEx(&version, &table, GetParam().level), 0);
  EXPECT_EQ(version, 199);
  ExpectFilled(table, GetParam().filled);
}

// The filled count is held between 23 and 26: level 0 still fills 23 slots, and level 1000 writes
// nothing past the 26th.
INSTANTIATE_TEST_SUITE_P(Levels, SetupExLevelTest,
                         ::testing::Values(LevelCase{0, 23}, LevelCase{23, 23},
                                           LevelCase{24, 24}, LevelCase{25, 25},
                                           LevelCase{26, 26}, LevelCase{1000, 26}));

TEST(EntryTableTest, SharedFunctionsHoldOneAddress) {
  DriverEntryTable table = HostTable();
  int32_t version = 0;
  ASSERT_EQ(ZelIFSetupEx(&version, &table, 26), 0);
  const Slots slots = SlotsOf(table);
  EXPECT_EQ(slots[6], slots[14]);
  EXPECT_EQ(slots[19], slots[25]);
}

TEST(EntryTableTest, NullArgumentsAreRefused) {
  DriverEntryTable table = HostTable();
  int32_t version = 0;
  EXPECT_EQ(ZelIFSetup(nullptr, &table), ERR_INVALID_ARG);
  EXPECT_EQ(ZelIFSetupEx(&version, nullptr, 26), ERR_INVALID_ARG);
  // A refused call leaves its outputs alone: the version stays 0, and with a count of 0 every slot
  // must still hold its mark.
  EXPECT_EQ(version, 0);
  ExpectFilled(table, 0);
}

} // namespace
