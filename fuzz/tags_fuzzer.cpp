// Drives the tag library with operations the input chooses, on a few lists
// and loose tags, and holds every result against a model of what the
// library promises (vezavoru/vezavoru.h): codes, counts, values read back,
// which tag a find returns, and who frees what. AddressSanitizer sees every
// buffer at its exact size, so a read or write past it is a finding too.
#include "fuzz_check.h"
#include "vezavoru/vezavoru.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace {

// The caps keep a run small: CreateList and CreateTag do nothing once their cap is reached. The
// second cap counts loose tags alone, so adding a tag to a list makes room for another.
constexpr std::size_t kMostLists = 4;
constexpr std::size_t kMostLooseTags = 12;
// The last two entries are bare numbers rather than named types. TagCreate must return null for
// any type that neither IsText nor IsNumbers knows, and a set or get that asks for one must fail
// with ERR_TAG_TYPE.
constexpr int32_t kTypes[] = {TAG_TYPE_ASCII, TAG_TYPE_SHORT,     TAG_TYPE_LONG,
                              TAG_TYPE_RATIONAL, TAG_TYPE_UNDEFINED, 1, 9};

bool IsText(int32_t type) { return type == TAG_TYPE_ASCII || type == TAG_TYPE_UNDEFINED; }
bool IsNumbers(int32_t type) {
  return type == TAG_TYPE_SHORT || type == TAG_TYPE_LONG || type == TAG_TYPE_RATIONAL;
}

// Bytes one element takes in a caller's buffer; a text unit for text types.
std::size_t WireSize(int32_t type) {
  switch (type) {
  case TAG_TYPE_ASCII: return 1;
  case TAG_TYPE_SHORT: return 2;
  case TAG_TYPE_LONG: return 4;
  case TAG_TYPE_RATIONAL: return 8;
  case TAG_TYPE_UNDEFINED: return 2;
  // A type the library should refuse still needs a size, because SetData and GetData build a real
  // buffer before they make the refused call.
  default: return 1;
  }
}

// What one tag holds, as the library's contract describes it.
struct TagModel {
  // The form of the stored value is kept apart from the tag's type: a text tag of either type can
  // hold either text form, as the last successful store decided.
  enum class Held { kNothing, kAscii, kUtf16, kNumbers };

  TagModel(int32_t tag_id, int32_t tag_type, int32_t tag_flags)
      : id(tag_id), type(tag_type), flags(tag_flags) {}

  int32_t id;
  int32_t type;
  int32_t flags;
  Held held = Held::kNothing;
  // Text units, or numbers: SHORT and LONG one per element, RATIONAL two.
  std::vector<int64_t> values;
  // An offset set while TAG_FLAG_IN_FILE is on lives beside values, not in it. Switching the flag
  // with SetFlags changes which of the two SetLong and GetLong work on, and neither store is lost.
  std::optional<intptr_t> file_offset;

  std::size_t PerElement() const { return type == TAG_TYPE_RATIONAL ? 2 : 1; }
  std::size_t Elements() const { return values.size() / PerElement(); }

  // Either text type may be asked of a text tag, but a number tag takes exactly its own type;
  // SHORT data for a LONG tag is refused, not widened.
  bool Accepts(int32_t asked) const { return IsText(type) ? IsText(asked) : asked == type; }

  // The in-file case comes before the type and range checks, so a text or RATIONAL tag can take an
  // offset of any value. Otherwise a SHORT takes 0 to 65535, and 65536 or -1 gives ERR_TAG_RANGE.
  // Just the first element is replaced: a LONG tag holding 5, 6, 7 that is set to 9 holds 9, 6, 7.
  int32_t SetLong(intptr_t value) {
    if ((flags & TAG_FLAG_IN_FILE) != 0) {
      file_offset = value;
      return 0;
    }
    if (type == TAG_TYPE_SHORT && (value < 0 || value > 0xFFFF))
      return ERR_TAG_RANGE;
    if (type != TAG_TYPE_SHORT && type != TAG_TYPE_LONG)
      return ERR_TAG_TYPE;
    if (values.empty())
      values.resize(1);
    values[0] = value;
    held = Held::kNumbers;
    return 0;
  }

  int32_t GetLong(intptr_t &value) const {
    if ((flags & TAG_FLAG_IN_FILE) != 0) {
      if (!file_offset)
        return ERR_TAG_NO_VALUE;
      value = *file_offset;
      return 0;
    }
    if (type != TAG_TYPE_SHORT && type != TAG_TYPE_LONG)
      return ERR_TAG_TYPE;
    if (values.empty())
      return ERR_TAG_NO_VALUE;
    value = static_cast<intptr_t>(values[0]);
    return 0;
  }

  // units: the caller's units, already cut to the length stored.
  void SetText(int32_t asked, const std::vector<int64_t> &units) {
    // A text store replaces the whole text, however long the old one was, and moves TAG_FLAG_UTF16
    // to match the new form; Counts and SetFlags rely on that agreement.
    values = units;
    held = asked == TAG_TYPE_ASCII ? Held::kAscii : Held::kUtf16;
    if (asked == TAG_TYPE_ASCII)
      flags &= ~TAG_FLAG_UTF16;
    else
      flags |= TAG_FLAG_UTF16;
  }

  // A refused change leaves the flags as they were. Number tags cannot take TAG_FLAG_UTF16, and a
  // text already held must keep the bit that matches its form; a text tag that holds nothing may
  // go either way.
  int32_t SetFlags(int32_t wanted) {
    const bool utf16 = (wanted & TAG_FLAG_UTF16) != 0;
    if ((!IsText(type) && utf16) || (held == Held::kAscii && utf16) ||
        (held == Held::kUtf16 && !utf16))
      return ERR_TAG_TYPE;
    flags = wanted;
    return 0;
  }

  // UTF-16 text counts two for each unit, so 5 units give 10, while ASCII text and numbers count
  // elements.
  int32_t Count() const {
    if (held == Held::kUtf16)
      return static_cast<int32_t>(values.size() * 2);
    return static_cast<int32_t>(Elements());
  }
};

// Words are copied with memcpy in the host's byte order, since the buffer need not be aligned for
// them. Sizes other than 1 and 2 read four bytes, so callers split a RATIONAL into two words. The
// sign matters for four bytes alone: four 0xFF bytes give -1 when signed and 4294967295 when not.
int64_t ReadWord(const unsigned char *at, std::size_t size, bool is_signed) {
  if (size == 1)
    return at[0];
  if (size == 2) {
    uint16_t word;
    std::memcpy(&word, at, 2);
    return word;
  }
  uint32_t word;
  std::memcpy(&word, at, 4);
  return is_signed ? static_cast<int64_t>(static_cast<int32_t>(word)) : word;
}

// Each operation picks its arguments from the input, works out the result from the model, calls
// the library and compares. Between operations every live tag is in loose_ or in one list's tags,
// not both, and has one entry in models_. An operation that moves or frees a tag must update these
// together, or later predictions go wrong.
class TagsRun {
public:
  explicit TagsRun(FuzzedDataProvider &input) : input_(input) {}
  // Freeing a list frees the tags in it, so just the loose ones are freed one by one; freeing a
  // tag through both would be a double free.
  ~TagsRun() {
    for (const ListHolder &list : lists_)
      TagListFree(list.handle);
    for (Tag tag : loose_)
      TagFree(tag);
  }

  void Run() {
    // Choosing an operation uses up input, so the loop ends. If the bytes run out within an
    // operation, the remaining choices take their lowest values.
    while (input_.remaining_bytes() > 0) {
      switch (input_.ConsumeIntegralInRange(0, 12)) {
      case 0: CreateList(); break;
      case 1: FreeList(); break;
      case 2: CreateTag(); break;
      case 3: AddTag(); break;
      case 4: FindTag(); break;
      case 5: RemoveTag(); break;
      case 6: FreeTag(); break;
      case 7: SetLong(); break;
      case 8: GetLong(); break;
      case 9: SetData(); break;
      case 10: GetData(); break;
      case 11: SetFlags(); break;
      default: Counts(); break;
      }
    }
  }

private:
  struct ListHolder {
    TagList handle;
    // FindTag depends on this order to tell which of several tags with one id is the newest.
    std::vector<Tag> tags; // in the order added
  };

  // A tag the run knows, listed or loose, or null when there is none.
  Tag PickTag() {
    std::vector<Tag> all(loose_);
    for (const ListHolder &list : lists_)
      all.insert(all.end(), list.tags.begin(), list.tags.end());
    if (all.empty())
      return nullptr;
    return all[input_.ConsumeIntegralInRange<std::size_t>(0, all.size() - 1)];
  }
  ListHolder *PickList() {
    if (lists_.empty())
      return nullptr;
    return &lists_[input_.ConsumeIntegralInRange<std::size_t>(0, lists_.size() - 1)];
  }
  ListHolder *ListOf(Tag tag) {
    for (ListHolder &list : lists_)
      if (std::find(list.tags.begin(), list.tags.end(), tag) != list.tags.end())
        return &list;
    return nullptr;
  }
  void Forget(Tag tag) {
    loose_.erase(std::remove(loose_.begin(), loose_.end(), tag), loose_.end());
    for (ListHolder &list : lists_)
      list.tags.erase(std::remove(list.tags.begin(), list.tags.end(), tag), list.tags.end());
    // A later TagCreate may return the same address. Since emplace keeps an existing entry, a
    // stale model left here would then describe the new tag.
    models_.erase(tag);
  }

  void CreateList() {
    if (lists_.size() == kMostLists)
      return;
    TagList list = nullptr;
    FUZZ_CHECK(TagListCreate(&list) == 0 && list != nullptr, "list create");
    lists_.push_back({list, {}});
  }

  void FreeList() {
    ListHolder *list = PickList();
    if (list == nullptr)
      return;
    TagListFree(list->handle);
    for (Tag tag : list->tags)
      models_.erase(tag);
    // The erase comes last because list points into lists_ and its tags are still needed above;
    // the subtraction turns the pointer into an index.
    lists_.erase(lists_.begin() + (list - lists_.data()));
  }

  void CreateTag() {
    if (loose_.size() == kMostLooseTags)
      return;
    // So few ids make duplicates common, which is what tests the choice FindTag expects.
    const int32_t id = input_.ConsumeIntegralInRange(0, 6);
    const int32_t type = input_.PickValueInArray(kTypes);
    const int32_t flags = input_.ConsumeIntegralInRange(0, 0x1F);
    Tag tag = TagCreate(id, type, flags);
    const bool valid = IsText(type) || (IsNumbers(type) && (flags & TAG_FLAG_UTF16) == 0);
    FUZZ_CHECK((tag != nullptr) == valid, "create type %d flags %d", type, flags);
    if (tag == nullptr)
      return;
    loose_.push_back(tag);
    models_.emplace(tag, TagModel(id, type, flags));
  }

  void AddTag() {
    ListHolder *list = PickList();
    Tag tag = PickTag();
    if (tag == nullptr)
      return;
    if (list == nullptr) {
      // Without a list the add fails and the tag is freed all the same.
      const bool listed = ListOf(tag) != nullptr;
      FUZZ_CHECK(TagListAdd(nullptr, tag) == (listed ? ERR_TAG_IN_LIST : ERR_TAG_NULL),
                 "add to no list");
      if (!listed)
        Forget(tag);
      return;
    }
    const int32_t result = TagListAdd(list->handle, tag);
    // The run's own records still show the state before the call, so this tells whether the tag
    // was listed then. A refused tag stays in its old list, whichever list was asked.
    if (ListOf(tag) != nullptr) {
      FUZZ_CHECK(result == ERR_TAG_IN_LIST, "a listed tag added again: %d", result);
      return;
    }
    FUZZ_CHECK(result == 0, "add: %d", result);
    // From here the list owns the tag, and it must leave loose_ or the destructor would free it
    // again.
    loose_.erase(std::remove(loose_.begin(), loose_.end(), tag), loose_.end());
    list->tags.push_back(tag);
  }

  void FindTag() {
    ListHolder *list = PickList();
    // CreateTag gives ids up to 6, so 7 must find nothing.
    const int32_t id = input_.ConsumeIntegralInRange(0, 7);
    if (list == nullptr) {
      FUZZ_CHECK(TagListFind(nullptr, id) == nullptr, "find in no list");
      return;
    }
    // The last match wins: with ids 3, 5, 3 added in turn, a find of 3 must return the third tag.
    Tag newest = nullptr;
    for (Tag tag : list->tags)
      if (models_.at(tag).id == id)
        newest = tag;
    FUZZ_CHECK(TagListFind(list->handle, id) == newest, "find gave another tag of id %d", id);
  }

  void RemoveTag() {
    ListHolder *list = PickList();
    Tag tag = PickTag();
    if (list == nullptr || tag == nullptr)
      return;
    const bool held = ListOf(tag) == list;
    FUZZ_CHECK(TagListRemove(list->handle, tag) == (held ? 0 : ERR_TAG_NOT_IN_LIST), "remove");
    // A successful removal also frees the tag, so it is forgotten instead of going back to loose_.
    if (held)
      Forget(tag);
  }

  void FreeTag() {
    Tag tag = PickTag();
    if (tag == nullptr)
      return;
    TagFree(tag); // a listed tag stays its list's
    if (ListOf(tag) == nullptr)
      Forget(tag);
  }

  void SetLong() {
    Tag tag = PickTag();
    if (tag == nullptr)
      return;
    // Half the values lie around the limits of a SHORT; the others may be too wide for 32 bits,
    // which a LONG tag stores but GetData must then refuse.
    const intptr_t value = input_.ConsumeBool() ? input_.ConsumeIntegralInRange<intptr_t>(-2, 70000)
                                                : input_.ConsumeIntegral<intptr_t>();
    const int32_t expected = models_.at(tag).SetLong(value);
    FUZZ_CHECK(TagSetLong(tag, value) == expected, "set long");
  }

  void GetLong() {
    Tag tag = PickTag();
    if (tag == nullptr)
      return;
    intptr_t expected_value = 0, value = 0;
    const int32_t expected = models_.at(tag).GetLong(expected_value);
    FUZZ_CHECK(TagGetLong(tag, &value) == expected, "get long");
    FUZZ_CHECK(expected != 0 || value == expected_value, "long value");
  }

  void SetData() {
    Tag tag = PickTag();
    if (tag == nullptr)
      return;
    TagModel &model = models_.at(tag);
    const int32_t type = input_.ConsumeBool() ? model.type : input_.PickValueInArray(kTypes);
    const int32_t index = input_.ConsumeIntegralInRange(-1, 40);
    const int32_t count = input_.ConsumeIntegralInRange(-1, 40);
    const std::size_t unit = WireSize(type);
    // A text of count 0 runs through its first zero: the buffer ends with one.
    const bool through_zero = IsText(type) && count == 0;
    const std::size_t units = through_zero ? input_.ConsumeIntegralInRange<std::size_t>(0, 40) + 1
                                           : static_cast<std::size_t>(std::max(count, 0));
    std::vector<unsigned char> data = input_.ConsumeBytes<unsigned char>(units * unit);
    // The input may hold fewer bytes than asked, so the rest is filled with zeros. At least one
    // byte is kept so that a count of 0 still passes a real pointer.
    data.resize(std::max<std::size_t>(units * unit, 1), 0);
    if (through_zero)
      std::fill(data.end() - static_cast<std::ptrdiff_t>(unit), data.end(), 0);

    int32_t expected = 0;
    // The order of these tests fixes which code is expected when several things are wrong: a wrong
    // type is reported before a bad index or count.
    if (!model.Accepts(type)) {
      expected = ERR_TAG_TYPE;
    } else if (index < 0 || count < 0) {
      expected = ERR_TAG_RANGE;
    } else if (IsText(type)) {
      std::vector<int64_t> text;
      // With count 0 the first zero is stored too: units 65, 66, 0, 67, 0 become the text 65, 66,
      // 0.
      for (std::size_t i = 0; i < data.size() / unit; ++i) {
        text.push_back(ReadWord(data.data() + i * unit, unit, false));
        if (through_zero && text.back() == 0)
          break;
      }
      if (!through_zero)
        text.resize(static_cast<std::size_t>(count));
      if (index != 0)
        expected = ERR_TAG_RANGE;
      else
        model.SetText(type, text);
    } else if (static_cast<std::size_t>(index) > model.Elements()) {
      // An index equal to the element count appends, while a larger one would leave a gap. With 3
      // elements, 3 is accepted and 4 refused, even for a count of 0.
      expected = ERR_TAG_RANGE;
    } else if (count > 0) {
      const std::size_t per = model.PerElement();
      const std::size_t word = type == TAG_TYPE_RATIONAL ? 4 : unit;
      // For a RATIONAL at index 1 with count 2, end is 6 and values 2 to 5 are written. Elements
      // beyond the end keep their values, so a store can lengthen the tag but not shorten it.
      const std::size_t end = static_cast<std::size_t>(index + count) * per;
      if (model.values.size() < end)
        model.values.resize(end);
      for (std::size_t i = 0; i < static_cast<std::size_t>(count) * per; ++i)
        model.values[static_cast<std::size_t>(index) * per + i] =
            ReadWord(data.data() + i * word, word, type != TAG_TYPE_SHORT);
      model.held = TagModel::Held::kNumbers;
    }
    FUZZ_CHECK(TagSetData(tag, index, type, count, data.data()) == expected,
               "set data type %d index %d count %d", type, index, count);
  }

  void GetData() {
    Tag tag = PickTag();
    if (tag == nullptr)
      return;
    const TagModel &model = models_.at(tag);
    const int32_t type = input_.ConsumeBool() ? model.type : input_.PickValueInArray(kTypes);
    const int32_t index = input_.ConsumeIntegralInRange(-1, 45);
    const int32_t count = input_.ConsumeIntegralInRange(-1, 45);
    const std::size_t unit = WireSize(type);
    // The filler makes bytes that the library reports as read but did not write likely to show up
    // in the comparison.
    std::vector<unsigned char> buffer(std::max<std::size_t>(std::max(count, 0) * unit, 1), 0xA5);

    // Accepts lets either text type through, but text is not converted on the way out: it must be
    // asked for in the form it is held in.
    const bool form_matches =
        model.held == TagModel::Held::kNumbers ||
        (model.held == TagModel::Held::kAscii && type == TAG_TYPE_ASCII) ||
        (model.held == TagModel::Held::kUtf16 && type == TAG_TYPE_UNDEFINED);
    int32_t expected = 0;
    if (!model.Accepts(type))
      expected = ERR_TAG_TYPE;
    else if (model.held == TagModel::Held::kNothing)
      expected = ERR_TAG_NO_VALUE;
    else if (!form_matches)
      expected = ERR_TAG_TYPE;
    else if (index < 0 || count < 0 ||
             static_cast<std::size_t>(index) + static_cast<std::size_t>(count) > model.Elements())
      expected = ERR_TAG_RANGE;
    const std::size_t per = model.PerElement();
    // SetLong may have stored a value wider than the four bytes handed out here. Anything from the
    // lowest int32_t to the highest uint32_t fits, so 4294967295 is read and 4294967296 refused.
    // One such element among those asked fails the whole call; those outside the asked range do
    // not matter.
    if (expected == 0 && type == TAG_TYPE_LONG) {
      for (int32_t i = 0; i < count; ++i) {
        const int64_t value = model.values[static_cast<std::size_t>(index + i)];
        if (value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<uint32_t>::max())
          expected = ERR_TAG_RANGE;
      }
    }
    FUZZ_CHECK(TagGetData(tag, index, type, count, buffer.data()) == expected,
               "get data type %d index %d count %d", type, index, count);
    if (expected != 0)
      return;
    const std::size_t word = type == TAG_TYPE_RATIONAL ? 4 : unit;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count) * per; ++i) {
      const int64_t want = model.values[static_cast<std::size_t>(index) * per + i];
      const int64_t got = ReadWord(buffer.data() + i * word, word, false);
      // The model keeps signed values while the buffer is read unsigned, so both are compared as
      // bit patterns: a stored -1 must read back as 4294967295 in four bytes.
      const int64_t mask = word == 4 ? 0xFFFFFFFF : word == 2 ? 0xFFFF : 0xFF;
      FUZZ_CHECK((want & mask) == got, "element %zu: %lld, not %lld", i,
                 static_cast<long long>(got), static_cast<long long>(want & mask));
    }
  }

  void SetFlags() {
    Tag tag = PickTag();
    if (tag == nullptr)
      return;
    const int32_t flags = input_.ConsumeIntegralInRange(0, 0x1F);
    FUZZ_CHECK(TagSetFlags(tag, flags) == models_.at(tag).SetFlags(flags), "set flags %d", flags);
    int32_t held = -1;
    // The flags are read back after a refusal as well, which shows that a refused call changed
    // nothing.
    FUZZ_CHECK(TagGetFlags(tag, &held) == 0 && held == models_.at(tag).flags, "flags %d", held);
  }

  void Counts() {
    Tag tag = PickTag();
    if (tag == nullptr)
      return;
    const TagModel &model = models_.at(tag);
    int32_t count = -1;
    FUZZ_CHECK(TagGetCount(tag, &count) == 0 && count == model.Count(), "count %d, not %d", count,
               model.Count());
    int32_t units = -1;
    const int32_t result = ZeltTagUnicodeGetCount(tag, &units);
    // A text tag that holds nothing yet takes the other branch and must report 0 units. For UTF-16
    // text this count is in units, half of what TagGetCount gives.
    if (!IsText(model.type) || model.held == TagModel::Held::kAscii) {
      FUZZ_CHECK(result == ERR_TAG_TYPE, "unicode count of no UTF-16 text: %d", result);
    } else {
      const int32_t expected = static_cast<int32_t>(model.values.size());
      FUZZ_CHECK(result == 0 && units == expected, "unicode count %d, not %d", units, expected);
    }
  }

  FuzzedDataProvider &input_;
  std::vector<ListHolder> lists_;
  std::vector<Tag> loose_;
  std::map<Tag, TagModel> models_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The temporary is destroyed at the end of this statement, while input still exists, and frees
  // all remaining lists and tags before the next input runs.
  TagsRun(input).Run();
  return 0;
}
