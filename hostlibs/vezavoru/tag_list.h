// A tag list: its tags in the order they were added, each owned by the list.
#pragma once

#include "tag.h"

#include <cstdint>
#include <memory>
#include <vector>

struct VezavoruTagList {
public:
  VezavoruTagList() = default;
  VezavoruTagList(const VezavoruTagList &) = delete;
  VezavoruTagList &operator=(const VezavoruTagList &) = delete;

  // Takes the tag over. When memory runs out, std::bad_alloc leaves and the
  // tag is freed on the way.
  void Add(std::unique_ptr<VezavoruTag> tag);

  // The most recently added tag of the id, or null.
  VezavoruTag *FindNewest(int32_t id) const;

  // Takes the tag out and frees it; false when the list does not hold it.
  bool Remove(const VezavoruTag *tag);

private:
  std::vector<std::unique_ptr<VezavoruTag>> tags_;
};
