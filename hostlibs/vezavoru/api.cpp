// The library's C interface: handle checks and ownership at the boundary,
// the work in the tag and list records. No exception leaves these functions.
#include "vezavoru/vezavoru.h"

#include "tag.h"
#include "tag_list.h"

#include <memory>
#include <new>
#include <utility>

namespace {

// Runs an operation that allocates; running out of memory becomes a code.
template <typename Operation> int32_t Guarded(Operation &&operation) {
  try {
    return std::forward<Operation>(operation)();
  } catch (const std::bad_alloc &) {
    return ERR_NO_MEMORY;
  }
}

} // namespace

int32_t RUZ_CALL TagListCreate(TagList *list_out) {
  if (list_out == nullptr)
    return ERR_TAG_NULL;
  return Guarded([list_out] {
    *list_out = std::make_unique<VezavoruTagList>().release(); // the caller's handle owns it
    return 0;
  });
}

void RUZ_CALL TagListFree(TagList list) { std::unique_ptr<VezavoruTagList> owned(list); }

int32_t RUZ_CALL TagListAdd(TagList list, Tag tag) {
  if (tag == nullptr)
    return ERR_TAG_NULL;
  if (tag->owner() != nullptr)
    return ERR_TAG_IN_LIST; // its list keeps it
  std::unique_ptr<VezavoruTag> owned(tag);
  if (list == nullptr)
    return ERR_TAG_NULL;
  return Guarded([list, &owned] {
    list->Add(std::move(owned));
    return 0;
  });
}

Tag RUZ_CALL TagListFind(TagList list, int32_t id) {
  return list != nullptr ? list->FindNewest(id) : nullptr;
}

int32_t RUZ_CALL TagListRemove(TagList list, Tag tag) {
  if (list == nullptr || tag == nullptr)
    return ERR_TAG_NULL;
  if (tag->owner() != list || !list->Remove(tag))
    return ERR_TAG_NOT_IN_LIST;
  return 0;
}

Tag RUZ_CALL TagCreate(int32_t id, int32_t type, int32_t flag) {
  if (!VezavoruTag::IsValid(type, flag))
    return nullptr;
  try {
    return std::make_unique<VezavoruTag>(id, type, flag).release(); // the caller's handle owns it
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void RUZ_CALL TagFree(Tag tag) {
  if (tag == nullptr || tag->owner() != nullptr)
    return;
  std::unique_ptr<VezavoruTag> owned(tag);
}

int32_t RUZ_CALL TagSetLong(Tag tag, intptr_t value) {
  if (tag == nullptr)
    return ERR_TAG_NULL;
  return Guarded([tag, value] { return tag->SetLong(value); });
}

int32_t RUZ_CALL TagGetLong(Tag tag, intptr_t *value_out) {
  return tag != nullptr ? tag->GetLong(value_out) : ERR_TAG_NULL;
}

int32_t RUZ_CALL TagSetData(Tag tag, int32_t index, int32_t type, int32_t count, const void *data) {
  if (tag == nullptr)
    return ERR_TAG_NULL;
  return Guarded([=] { return tag->SetData(index, type, count, data); });
}

int32_t RUZ_CALL TagGetData(Tag tag, int32_t index, int32_t type, int32_t count, void *buffer) {
  return tag != nullptr ? tag->GetData(index, type, count, buffer) : ERR_TAG_NULL;
}

int32_t RUZ_CALL TagSetFlags(Tag tag, int32_t flags) {
  return tag != nullptr ? tag->SetFlags(flags) : ERR_TAG_NULL;
}

int32_t RUZ_CALL TagGetFlags(Tag tag, int32_t *flags_out) {
  if (tag == nullptr || flags_out == nullptr)
    return ERR_TAG_NULL;
  *flags_out = tag->flags();
  return 0;
}

int32_t RUZ_CALL TagGetCount(Tag tag, int32_t *count_out) {
  return tag != nullptr ? tag->GetCount(count_out) : ERR_TAG_NULL;
}

// A variant built without it stands for the older libraries that lack it.
#ifndef VEZAVORU_WITHOUT_UNICODE_COUNT
int32_t RUZ_CALL ZeltTagUnicodeGetCount(Tag tag, int32_t *count_out) {
  return tag != nullptr ? tag->GetUtf16Count(count_out) : ERR_TAG_NULL;
}
#endif
