/*
 * Tags are appended to one vector; lookup scans it backwards by id, removal forwards by address.
 */
#include "tag_list.h"

#include <algorithm>

void VezavoruTagList::Add(std::unique_ptr<VezavoruTag> tag) {
  // Taken before the move, which leaves tag null.
  VezavoruTag *added = tag.get();
  tags_.push_back(std::move(tag)); // leaves tag owning it when the growth fails
  added->set_owner(this);
}

VezavoruTag *VezavoruTagList::FindNewest(int32_t id) const {
  // With ids 5, 7, 5 added, looking up 5 gives the third tag.
  const auto newest =
      std::find_if(tags_.rbegin(), tags_.rend(), [id](const auto &tag) { return tag->id() == id; });
  return newest != tags_.rend() ? newest->get() : nullptr;
}

bool VezavoruTagList::Remove(const VezavoruTag *tag) {
  // Compares addresses only, so tag is never dereferenced.
  const auto held = std::find_if(tags_.begin(), tags_.end(),
                                 [tag](const auto &candidate) { return candidate.get() == tag; });
  if (held == tags_.end())
    return false;
  tags_.erase(held);
  return true;
}
