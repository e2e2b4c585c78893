// Ownership and running out of memory, watched through this program's own
// operator new: it counts the blocks alive and can make one allocation fail.
// The shared library's allocations bind to it too (symbol interposition), so
// this suite is built where modules share one C++ runtime.
#include "holders.h"
#include "vezavoru/vezavoru.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Blocks handed out by the operator new below and not yet deleted. It is atomic, like the failure
// switches, because operator new can be called from any thread.
std::atomic<long> live_blocks{0};
std::atomic<bool> failure_armed{false};
// Counts down only while a failure is armed; the allocation that finds it at 0 is the one that
// throws.
std::atomic<int> allocations_before_failure{0};
std::atomic<bool> failure_happened{false};

// Runs call with every allocation after the first `allowed` ones failing,
// up to the first failure; tells whether a failure came.
template <typename Call> bool RunFailingAfter(int allowed, Call &&call) {
  // The result and the countdown are set before arming, because from then on any allocation in the
  // program uses them.
  failure_happened = false;
  allocations_before_failure = allowed;
  failure_armed = true;
  call();
  // Disarms when the call finished without reaching the failing allocation; otherwise a later
  // allocation by the test or by gtest would throw instead.
  failure_armed = false;
  return failure_happened;
}

// Tests compare two readings rather than expecting 0, since gtest and the runtime hold blocks of
// their own.
long LiveBlocks() { return live_blocks.load(); }

} // namespace

// Replaces the global operator new. The && keeps the countdown still while nothing is armed. With
// 2 allowed, successive allocations find 2, 1 and 0, so the third one throws.
void *operator new(std::size_t size) {
  if (failure_armed && allocations_before_failure-- == 0) {
    // Disarming before the throw makes the failure a single one: whatever allocates during cleanup
    // or afterwards succeeds.
    failure_armed = false;
    failure_happened = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would look like running out of memory, so a request for 0
  // bytes asks for 1.
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr)
    throw std::bad_alloc();
  // Counted only once the block exists, so a failed allocation leaves the balance unchanged.
  ++live_blocks;
  return block;
}
// The array form goes through the single form, so array allocations are counted and can be made to
// fail as well.
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *block) noexcept {
  // Deleting null is legal and frees nothing; counting it would push the balance below the true
  // number of blocks.
  if (block == nullptr)
    return;
  --live_blocks;
  std::free(block);
}
void operator delete[](void *block) noexcept { operator delete(block); }
// The compiler may choose the sized forms, so they must reach the same counter or the balance
// would drift.
void operator delete(void *block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void *block, std::size_t) noexcept { operator delete(block); }

namespace {

using test_support::NewList;
using test_support::NewTag;
using test_support::TagHolder;
using test_support::TagListHolder;

// Upper bound for the retry loops, so that a call that fails at every step cannot keep a test
// running forever.
constexpr int kMostAllocations = 64;

// Reads the whole stored text; the count includes the ending zero when one was stored, so the
// string contains it too.
std::string AsciiText(Tag tag) {
  int32_t count = 0;
  EXPECT_EQ(TagGetCount(tag, &count), 0);
  std::string text(static_cast<std::size_t>(count), '?');
  EXPECT_EQ(TagGetData(tag, 0, TAG_TYPE_ASCII, count, &text[0]), 0);
  return text;
}

// What a store could change: the count, and the long value with its code.
std::string State(int32_t count, int32_t long_result, intptr_t value) {
  return std::to_string(count) + " " + std::to_string(long_result) + ":" + std::to_string(value);
}

// Must be called outside RunFailingAfter, because building the string can allocate. On a text tag
// TagGetLong fails and the value stays 0, so the snapshot then records the count and the error
// code.
std::string Snapshot(Tag tag) {
  int32_t count = -1;
  intptr_t value = 0;
  EXPECT_EQ(TagGetCount(tag, &count), 0);
  const int32_t long_result = TagGetLong(tag, &value);
  return State(count, long_result, value);
}

TEST(TagOwnership, EveryPathFreesWhatItTakes) {
  const long baseline = LiveBlocks();
  Tag loose = TagCreate(TAG_SOFTWARE, TAG_TYPE_ASCII, 0);
  ASSERT_EQ(TagSetData(loose, 0, TAG_TYPE_ASCII, 0, "text"), 0);
  // Guards the rest of the test: if the library's allocations bypassed this operator new, every
  // later comparison with the baseline would pass without proving anything.
  EXPECT_GT(LiveBlocks(), baseline) << "the library's allocations are not seen";
  TagFree(loose);
  EXPECT_EQ(LiveBlocks(), baseline) << "TagFree";

  // The tag is created inside the call, so the caller keeps no pointer to it. Only the refused add
  // can free it, and the block count shows that it did.
  EXPECT_EQ(TagListAdd(nullptr, TagCreate(TAG_SOFTWARE, TAG_TYPE_ASCII, 0)), ERR_TAG_NULL);
  EXPECT_EQ(LiveBlocks(), baseline) << "a refused add keeps the tag";

  TagList list = nullptr;
  ASSERT_EQ(TagListCreate(&list), 0);
  const long empty_list = LiveBlocks();
  const uint16_t shorts[] = {1, 2};
  for (int32_t id = 1; id <= 10; ++id) {
    Tag tag = TagCreate(id, TAG_TYPE_SHORT, 0);
    // The tag is added before its data is set. The pointer stays usable afterwards, but the list
    // now owns the tag.
    ASSERT_EQ(TagListAdd(list, tag), 0);
    ASSERT_EQ(TagSetData(tag, 0, TAG_TYPE_SHORT, 2, shorts), 0);
  }
  Tag listed = TagListFind(list, 10);
  const long all_added = LiveBlocks();
  // Freeing a listed tag must do nothing, otherwise the list would keep a dangling pointer and
  // free the tag a second time.
  TagFree(listed);
  EXPECT_EQ(LiveBlocks(), all_added) << "TagFree of a listed tag";
  // Removing also frees the tag, so the pointer must not be used after this line.
  ASSERT_EQ(TagListRemove(list, listed), 0);
  EXPECT_LT(LiveBlocks(), all_added) << "TagListRemove";
  // Nine tags remain, so the balance must still be above that of the empty list.
  EXPECT_GT(LiveBlocks(), empty_list);
  TagListFree(list);
  EXPECT_EQ(LiveBlocks(), baseline) << "TagListFree";
}

TEST(TagOutOfMemory, CreatingListsAndTagsFailsCleanly) {
  const long baseline = LiveBlocks();
  int failures = 0;
  // Each round lets one more allocation succeed: round 0 fails the first, round 1 the second, and
  // so on. The first round in which the call finishes without a failure ends the loop, so every
  // allocation step has been failed once.
  for (; failures < kMostAllocations; ++failures) {
    TagList list = nullptr;
    int32_t result = 0;
    if (!RunFailingAfter(failures, [&] { result = TagListCreate(&list); })) {
      EXPECT_EQ(result, 0);
      TagListFree(list);
      break;
    }
    EXPECT_EQ(result, ERR_NO_MEMORY);
    EXPECT_EQ(list, nullptr);
    // Whatever was allocated before the failing step must have been given back.
    EXPECT_EQ(LiveBlocks(), baseline);
  }
  // At least one round must have failed, or the loop tested no failure at all.
  EXPECT_GT(failures, 0);

  for (failures = 0; failures < kMostAllocations; ++failures) {
    Tag tag = nullptr;
    // TagCreate returns no code, so a null tag is the only sign of the failure.
    if (!RunFailingAfter(failures, [&] { tag = TagCreate(TAG_SOFTWARE, TAG_TYPE_ASCII, 0); })) {
      EXPECT_NE(tag, nullptr);
      TagFree(tag);
      break;
    }
    EXPECT_EQ(tag, nullptr);
    EXPECT_EQ(LiveBlocks(), baseline);
  }
  EXPECT_GT(failures, 0);
}

TEST(TagOutOfMemory, AFailedAddFreesTheTagAndKeepsTheList) {
  TagListHolder list = NewList();
  ASSERT_EQ(TagListAdd(list.get(), TagCreate(1, TAG_TYPE_LONG, 0)), 0);
  Tag first = TagListFind(list.get(), 1);
  int failures = 0;
  for (; failures < kMostAllocations; ++failures) {
    // Taken before the tag is created, so returning to this number proves that the failed add
    // freed the tag. That is also why each round needs a new one.
    const long before = LiveBlocks();
    Tag tag = TagCreate(2, TAG_TYPE_LONG, 0);
    int32_t result = 0;
    if (!RunFailingAfter(failures, [&] { result = TagListAdd(list.get(), tag); })) {
      EXPECT_EQ(result, 0);
      break;
    }
    EXPECT_EQ(result, ERR_NO_MEMORY);
    EXPECT_EQ(LiveBlocks(), before);
    // The tag already listed must survive at the same address, and the refused one must not be
    // findable.
    EXPECT_EQ(TagListFind(list.get(), 1), first);
    EXPECT_EQ(TagListFind(list.get(), 2), nullptr);
  }
  EXPECT_GT(failures, 0);
}

TEST(TagOutOfMemory, AFailedStoreKeepsTheOldValue) {
  TagHolder text = NewTag(TAG_TYPE_ASCII);
  ASSERT_EQ(TagSetData(text.get(), 0, TAG_TYPE_ASCII, 0, "old"), 0);
  TagHolder shorts = NewTag(TAG_TYPE_SHORT);
  const uint16_t two[] = {1, 2};
  ASSERT_EQ(TagSetData(shorts.get(), 0, TAG_TYPE_SHORT, 2, two), 0);
  TagHolder empty = NewTag(TAG_TYPE_LONG);
  const uint16_t many[64] = {};

  // Each row is a store with the state expected once it succeeds. The text has 17 characters and a
  // zero, hence 18. The shorts keep element 0 and take 64 more from index 1, hence 65. The lambdas
  // capture nothing, so they convert to plain function pointers.
  const struct {
    const char *store;
    Tag tag;
    int32_t (*call)(Tag tag, const void *data);
    const void *data;
    std::string after;
  } stores[] = {
      {"text", text.get(),
       [](Tag tag, const void *data) { return TagSetData(tag, 0, TAG_TYPE_ASCII, 0, data); },
       "a longer new text", State(18, ERR_TAG_TYPE, 0)},
      {"growing elements", shorts.get(),
       [](Tag tag, const void *data) { return TagSetData(tag, 1, TAG_TYPE_SHORT, 64, data); }, many,
       State(65, 0, 1)},
      {"first long", empty.get(), [](Tag tag, const void *) { return TagSetLong(tag, 5); }, nullptr,
       State(1, 0, 5)},
  };
  for (const auto &s : stores) {
    SCOPED_TRACE(s.store);
    const std::string before = Snapshot(s.tag);
    int failures = 0;
    for (; failures < kMostAllocations; ++failures) {
      int32_t result = 0;
      if (!RunFailingAfter(failures, [&] { result = s.call(s.tag, s.data); })) {
        EXPECT_EQ(result, 0);
        break;
      }
      EXPECT_EQ(result, ERR_NO_MEMORY);
      // A store that failed at any step must leave the count and the long value as they were.
      EXPECT_EQ(Snapshot(s.tag), before);
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(Snapshot(s.tag), s.after);
  }
  // The snapshot holds only the length of a text, so the characters are checked separately.
  EXPECT_EQ(AsciiText(text.get()), "a longer new text" + std::string(1, '\0'));
}

} // namespace
