/*
 * Moves typed values between caller buffers and the variant that a tag holds. SetData and GetData
 * check the request, then pick a template by type code, and FromWire and ToWire translate each
 * element on the way. Flags and value are tied together: storing a text rewrites TAG_FLAG_UTF16,
 * SetFlags refuses a word that contradicts the stored form, and TAG_FLAG_IN_FILE sends SetLong and
 * GetLong to file_offset_ instead of the value. Storage is allocated before the held value
 * changes, so running out of memory leaves the tag as it was.
 */
#include "tag.h"

#include "vezavoru/vezavoru.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

// An element as callers pass it: LONG elements, held pointer-wide, travel as
// 32-bit words; every other element travels as it is held.
template <typename Element> struct Wire { using Word = Element; };
template <> struct Wire<intptr_t> { using Word = int32_t; };

// Caller memory is read and written through memcpy, so that a buffer needs
// no particular alignment.
template <typename Element> Element FromWire(const unsigned char *at) {
  // A LONG is read as signed and widened, so the bytes FF FF FF FF are held as -1.
  typename Wire<Element>::Word word;
  std::memcpy(&word, at, sizeof word);
  return Element(word);
}

// Being an exact match, the template takes shorts too, which would otherwise convert to the
// intptr_t overload.
template <typename Element> bool FitsWire(const Element &) { return true; }
// Accepts both the signed and the unsigned reading of 32 bits: -1 and 4294967295 both pass and
// leave as the same four bytes.
bool FitsWire(intptr_t value) {
  const int64_t wide = value;
  return wide >= std::numeric_limits<int32_t>::min() &&
         wide <= std::numeric_limits<uint32_t>::max();
}

template <typename Element> void ToWire(const Element &element, unsigned char *at) {
  std::memcpy(at, &element, sizeof element);
}
// The low 32 bits, which FitsWire has found to carry the whole value.
void ToWire(intptr_t value, unsigned char *at) {
  const uint32_t low = static_cast<uint32_t>(value);
  std::memcpy(at, &low, sizeof low);
}

// TagGetCount's answer: bytes for a text, elements otherwise.
struct CountOf {
  std::size_t operator()(std::monostate) const { return 0; }
  // Five units report 10 here, while GetUtf16Count reports 5. ASCII text needs no overload of its
  // own, since its elements are single bytes.
  std::size_t operator()(const std::vector<char16_t> &units) const {
    return units.size() * sizeof(char16_t);
  }
  template <typename Elements> std::size_t operator()(const Elements &elements) const {
    return elements.size();
  }
};

// Units up to and with the first zero unit, or -1 when none comes before
// the size that a count can report in bytes.
template <typename Unit> int64_t LengthThroughZero(const unsigned char *bytes) {
  // Dividing by the unit size keeps the byte count within int32_t: at most 1073741823 UTF-16
  // units, or 2147483646 bytes.
  const int64_t limit = kMaxCount / static_cast<int64_t>(sizeof(Unit));
  for (int64_t length = 0; length < limit; ++length) {
    if (FromWire<Unit>(bytes + length * sizeof(Unit)) == Unit(0))
      return length + 1;
  }
  return -1;
}

} // namespace

// Either text type may carry TAG_FLAG_UTF16, numbers may not, and unknown types are refused. The
// constructor does not repeat this check, so callers must make it first.
bool VezavoruTag::IsValid(int32_t type, int32_t flags) {
  const bool text = type == TAG_TYPE_ASCII || type == TAG_TYPE_UNDEFINED;
  const bool numbers = type == TAG_TYPE_SHORT || type == TAG_TYPE_LONG || type == TAG_TYPE_RATIONAL;
  return text || (numbers && (flags & TAG_FLAG_UTF16) == 0);
}

VezavoruTag::VezavoruTag(int32_t id, int32_t type, int32_t flags)
    : id_(id), type_(type), flags_(flags) {}

bool VezavoruTag::IsText() const { return type_ == TAG_TYPE_ASCII || type_ == TAG_TYPE_UNDEFINED; }

bool VezavoruTag::Accepts(int32_t type) const {
  // The two text types are interchangeable whatever the tag was created with; the type passed to
  // SetData decides the form that is held.
  if (IsText())
    return type == TAG_TYPE_ASCII || type == TAG_TYPE_UNDEFINED;
  return type == type_;
}

// Bit TAG_FLAG_UTF16 says how the text is held, so it may not contradict
// the text, nor appear on a tag of numbers.
bool VezavoruTag::FlagsFitValue(int32_t flags) const {
  const bool utf16 = (flags & TAG_FLAG_UTF16) != 0;
  if (!IsText())
    return !utf16;
  if (std::holds_alternative<AsciiText>(value_))
    return !utf16;
  if (std::holds_alternative<Utf16Text>(value_))
    return utf16;
  // A text tag without a value has no form to contradict yet, so either setting is fine.
  return true;
}

int32_t VezavoruTag::SetFlags(int32_t flags) {
  // The whole word is replaced, so a caller must pass along the bits it wants to keep. On a tag
  // holding UTF-16 text, flags of 0 are refused.
  if (!FlagsFitValue(flags))
    return ERR_TAG_TYPE;
  flags_ = flags;
  return 0;
}

// Makes the elements at least size long, and returns them. The tag changes
// only when the allocation succeeded.
template <typename Elements> Elements &VezavoruTag::GrowTo(std::size_t size) {
  // Never shrinks: with three elements held, SetLong asks for one, changes the first and keeps the
  // other two.
  if (auto *held = std::get_if<Elements>(&value_)) {
    if (held->size() < size)
      held->resize(size);
    return *held;
  }
  Elements fresh(size);
  value_ = std::move(fresh);
  return std::get<Elements>(value_);
}

int32_t VezavoruTag::SetLong(intptr_t value) {
  // Tested before the type, so a tag of any type can take an offset, and value_ stays as it was.
  if ((flags_ & TAG_FLAG_IN_FILE) != 0) {
    file_offset_ = value;
    return 0;
  }
  if (type_ == TAG_TYPE_SHORT) {
    if (value < 0 || value > std::numeric_limits<uint16_t>::max())
      return ERR_TAG_RANGE;
    GrowTo<Shorts>(1)[0] = static_cast<uint16_t>(value);
    return 0;
  }
  if (type_ == TAG_TYPE_LONG) {
    // Kept pointer-wide, so where intptr_t has 64 bits GetLong can return a value that GetData
    // refuses as too wide for its 32-bit words.
    GrowTo<Longs>(1)[0] = value;
    return 0;
  }
  return ERR_TAG_TYPE;
}

int32_t VezavoruTag::GetLong(intptr_t *value) const {
  if (value == nullptr)
    return ERR_TAG_NULL;
  if ((flags_ & TAG_FLAG_IN_FILE) != 0) {
    // The optional tells an offset of 0 from one that was never set.
    if (!file_offset_)
      return ERR_TAG_NO_VALUE;
    *value = *file_offset_;
    return 0;
  }
  if (type_ == TAG_TYPE_SHORT) {
    // front() relies on numbers never being held empty, which SetElements ensures.
    const auto *shorts = std::get_if<Shorts>(&value_);
    if (shorts == nullptr)
      return ERR_TAG_NO_VALUE;
    *value = shorts->front();
    return 0;
  }
  if (type_ == TAG_TYPE_LONG) {
    const auto *longs = std::get_if<Longs>(&value_);
    if (longs == nullptr)
      return ERR_TAG_NO_VALUE;
    *value = longs->front();
    return 0;
  }
  return ERR_TAG_TYPE;
}

// A text is replaced whole, and its form sets bit TAG_FLAG_UTF16.
template <typename Text>
int32_t VezavoruTag::SetText(int32_t index, int32_t count, const void *data) {
  using Unit = typename Text::value_type;
  if (index != 0)
    return ERR_TAG_RANGE;
  const auto *bytes = static_cast<const unsigned char *>(data);
  // A count of 0 means measure up to and including the zero unit, so "ab" stores three. An
  // explicit count copies exactly that many units and adds no terminator.
  const int64_t length = count != 0 ? count : LengthThroughZero<Unit>(bytes);
  if (length < 0 || length * static_cast<int64_t>(sizeof(Unit)) > kMaxCount)
    return ERR_TAG_RANGE;
  Text text(static_cast<std::size_t>(length));
  std::memcpy(text.data(), bytes, text.size() * sizeof(Unit));
  value_ = std::move(text);
  if (std::is_same<Text, Utf16Text>::value)
    flags_ |= TAG_FLAG_UTF16;
  else
    flags_ &= ~TAG_FLAG_UTF16;
  return 0;
}

template <typename Elements>
int32_t VezavoruTag::SetElements(int32_t index, int32_t count, const void *data) {
  using Element = typename Elements::value_type;
  using Word = typename Wire<Element>::Word;
  const auto *held = std::get_if<Elements>(&value_);
  const int64_t size = held != nullptr ? static_cast<int64_t>(held->size()) : 0;
  // Summed in 64 bits, because index and count can together exceed int32_t. The index may equal
  // the size, which appends, but may not leave a gap: with three held, index 3 works and index 4
  // is refused.
  const int64_t end = static_cast<int64_t>(index) + count;
  if (index > size || end > kMaxCount)
    return ERR_TAG_RANGE;
  // Returning before GrowTo keeps an empty vector from being stored.
  if (count == 0)
    return 0;
  Elements &elements = GrowTo<Elements>(static_cast<std::size_t>(end));
  const auto *bytes = static_cast<const unsigned char *>(data);
  for (int32_t i = 0; i < count; ++i)
    elements[static_cast<std::size_t>(index) + i] = FromWire<Element>(bytes + i * sizeof(Word));
  return 0;
}

int32_t VezavoruTag::SetData(int32_t index, int32_t type, int32_t count, const void *data) {
  // The type is checked first, so a wrong type is reported even when the pointer is null as well.
  if (!Accepts(type))
    return ERR_TAG_TYPE;
  if (data == nullptr)
    return ERR_TAG_NULL;
  if (index < 0 || count < 0)
    return ERR_TAG_RANGE;
  switch (type) {
  case TAG_TYPE_ASCII:
    return SetText<AsciiText>(index, count, data);
  case TAG_TYPE_UNDEFINED:
    return SetText<Utf16Text>(index, count, data);
  case TAG_TYPE_SHORT:
    return SetElements<Shorts>(index, count, data);
  case TAG_TYPE_LONG:
    return SetElements<Longs>(index, count, data);
  default:
    return SetElements<Rationals>(index, count, data);
  }
}

// Copies elements [index, index + count) out, all of them or none.
template <typename Elements>
int32_t VezavoruTag::GetElements(int32_t index, int32_t count, void *buffer) const {
  using Word = typename Wire<typename Elements::value_type>::Word;
  const auto *held = std::get_if<Elements>(&value_);
  if (held == nullptr)
    return ERR_TAG_TYPE; // the text is held in the other form
  if (index < 0 || count < 0 ||
      static_cast<int64_t>(index) + count > static_cast<int64_t>(held->size()))
    return ERR_TAG_RANGE;
  const auto first = held->begin() + index;
  // All elements are checked before the first write, so a value that does not fit leaves the
  // buffer untouched.
  for (auto element = first; element != first + count; ++element) {
    if (!FitsWire(*element))
      return ERR_TAG_RANGE;
  }
  auto *bytes = static_cast<unsigned char *>(buffer);
  for (int32_t i = 0; i < count; ++i)
    ToWire(first[i], bytes + i * sizeof(Word));
  return 0;
}

int32_t VezavoruTag::GetData(int32_t index, int32_t type, int32_t count, void *buffer) const {
  if (!Accepts(type))
    return ERR_TAG_TYPE;
  if (buffer == nullptr)
    return ERR_TAG_NULL;
  // Reported ahead of the bounds checks. A tag with only a file offset also ends here, since that
  // offset is not part of value_.
  if (std::holds_alternative<std::monostate>(value_))
    return ERR_TAG_NO_VALUE;
  switch (type) {
  case TAG_TYPE_ASCII:
    return GetElements<AsciiText>(index, count, buffer);
  case TAG_TYPE_UNDEFINED:
    return GetElements<Utf16Text>(index, count, buffer);
  case TAG_TYPE_SHORT:
    return GetElements<Shorts>(index, count, buffer);
  case TAG_TYPE_LONG:
    return GetElements<Longs>(index, count, buffer);
  default:
    return GetElements<Rationals>(index, count, buffer);
  }
}

int32_t VezavoruTag::GetCount(int32_t *count) const {
  if (count == nullptr)
    return ERR_TAG_NULL;
  // Stores keep every count within 32 bits.
  *count = static_cast<int32_t>(std::visit(CountOf{}, value_));
  return 0;
}

int32_t VezavoruTag::GetUtf16Count(int32_t *count) const {
  if (count == nullptr)
    return ERR_TAG_NULL;
  // Numbers and ASCII text are type errors, while a text tag without a value counts as 0.
  if (!IsText() || std::holds_alternative<AsciiText>(value_))
    return ERR_TAG_TYPE;
  const auto *units = std::get_if<Utf16Text>(&value_);
  *count = units != nullptr ? static_cast<int32_t>(units->size()) : 0;
  return 0;
}
