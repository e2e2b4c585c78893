// Lists: finding the newest tag of an id, taking tags out, and the refusals
// that keep every tag in exactly one owner's hands.
#include "holders.h"
#include "vezavoru/vezavoru.h"

#include <gtest/gtest.h>

using test_support::NewList;
using test_support::NewTag;
using test_support::TagHolder;
using test_support::TagListHolder;

namespace {

TEST(TagLists, FindGivesTheNewestTagOfAnId) {
  TagListHolder list = NewList();
  Tag older = TagCreate(TAG_XRESOLUTION, TAG_TYPE_RATIONAL, 0);
  Tag other = TagCreate(TAG_ORIENTATION, TAG_TYPE_SHORT, 0);
  Tag newer = TagCreate(TAG_XRESOLUTION, TAG_TYPE_RATIONAL, 1);
  for (Tag tag : {older, other, newer})
    ASSERT_EQ(TagListAdd(list.get(), tag), 0);

  EXPECT_EQ(TagListFind(list.get(), TAG_XRESOLUTION), newer);
  EXPECT_EQ(TagListFind(list.get(), TAG_ORIENTATION), other);
  EXPECT_EQ(TagListFind(list.get(), TAG_SOFTWARE), nullptr);
  EXPECT_EQ(TagListFind(nullptr, TAG_XRESOLUTION), nullptr);

  ASSERT_EQ(TagListRemove(list.get(), newer), 0);
  EXPECT_EQ(TagListFind(list.get(), TAG_XRESOLUTION), older);
  ASSERT_EQ(TagListRemove(list.get(), older), 0);
  EXPECT_EQ(TagListFind(list.get(), TAG_XRESOLUTION), nullptr);
  EXPECT_EQ(TagListFind(list.get(), TAG_ORIENTATION), other);
}

TEST(TagLists, RemoveTakesOnlyATagOfThatList) {
  TagListHolder mine = NewList();
  TagListHolder theirs = NewList();
  Tag tag = TagCreate(TAG_ORIENTATION, TAG_TYPE_SHORT, 0);
  ASSERT_EQ(TagListAdd(mine.get(), tag), 0);
  TagHolder loose = NewTag(TAG_TYPE_ASCII);

  EXPECT_EQ(TagListRemove(theirs.get(), tag), ERR_TAG_NOT_IN_LIST);
  EXPECT_EQ(TagListRemove(mine.get(), loose.get()), ERR_TAG_NOT_IN_LIST);
  EXPECT_EQ(TagListRemove(nullptr, tag), ERR_TAG_NULL);
  EXPECT_EQ(TagListRemove(mine.get(), nullptr), ERR_TAG_NULL);
  EXPECT_EQ(TagListFind(mine.get(), TAG_ORIENTATION), tag);
}

TEST(TagLists, RefusedAddsLeaveEveryTagWithOneOwner) {
  TagList created = nullptr;
  EXPECT_EQ(TagListCreate(nullptr), ERR_TAG_NULL);
  ASSERT_EQ(TagListCreate(&created), 0);
  TagListHolder mine(created);
  TagListHolder theirs = NewList();

  // What a caller gets when it adds an unchecked TagCreate that failed.
  EXPECT_EQ(TagListAdd(mine.get(), TagCreate(TAG_SOFTWARE, 9, 0)), ERR_TAG_NULL);
  // The list takes the tag even when the add fails: nothing is left to free.
  EXPECT_EQ(TagListAdd(nullptr, TagCreate(TAG_SOFTWARE, TAG_TYPE_ASCII, 0)), ERR_TAG_NULL);

  Tag tag = TagCreate(TAG_ORIENTATION, TAG_TYPE_SHORT, 0);
  ASSERT_EQ(TagListAdd(mine.get(), tag), 0);
  EXPECT_EQ(TagListAdd(theirs.get(), tag), ERR_TAG_IN_LIST);
  EXPECT_EQ(TagListAdd(mine.get(), tag), ERR_TAG_IN_LIST);
  TagFree(tag); // ignored: the list owns it
  EXPECT_EQ(TagListFind(theirs.get(), TAG_ORIENTATION), nullptr);
  EXPECT_EQ(TagListFind(mine.get(), TAG_ORIENTATION), tag);
  EXPECT_EQ(TagSetLong(tag, 1), 0);
  ASSERT_EQ(TagListRemove(mine.get(), tag), 0);
  EXPECT_EQ(TagListFind(mine.get(), TAG_ORIENTATION), nullptr);
}

} // namespace
