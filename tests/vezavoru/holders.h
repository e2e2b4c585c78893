// Tags and lists that free themselves at the end of a test.
#pragma once

#include "vezavoru/vezavoru.h"

#include <memory>

namespace test_support {

struct TagDeleter {
  void operator()(Tag tag) const { TagFree(tag); }
};
struct TagListDeleter {
  void operator()(TagList list) const { TagListFree(list); }
};
using TagHolder = std::unique_ptr<VezavoruTag, TagDeleter>;
using TagListHolder = std::unique_ptr<VezavoruTagList, TagListDeleter>;

inline TagHolder NewTag(int32_t type, int32_t flags = 0) {
  return TagHolder(TagCreate(TAG_SOFTWARE, type, flags));
}

inline TagListHolder NewList() {
  TagList list = nullptr;
  TagListCreate(&list);
  return TagListHolder(list);
}

} // namespace test_support
