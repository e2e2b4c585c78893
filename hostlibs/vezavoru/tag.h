// One tag: an id, a type fixed at creation, a flag word and a typed value,
// behind accessors that check type, bounds and presence and return the
// library's codes. The accessors may throw std::bad_alloc; they change
// nothing when they fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

struct VezavoruTagList;

struct Rational {
  int32_t numerator;
  int32_t denominator;
};

struct VezavoruTag {
public:
  // Whether TagCreate may make a tag of this type with these flags.
  static bool IsValid(int32_t type, int32_t flags);

  VezavoruTag(int32_t id, int32_t type, int32_t flags);

  int32_t id() const { return id_; }
  int32_t flags() const { return flags_; }

  // The list that holds the tag, or null; kept by that list.
  VezavoruTagList *owner() const { return owner_; }
  void set_owner(VezavoruTagList *owner) { owner_ = owner; }

  int32_t SetFlags(int32_t flags);
  int32_t SetLong(intptr_t value);
  int32_t GetLong(intptr_t *value) const;
  int32_t SetData(int32_t index, int32_t type, int32_t count, const void *data);
  int32_t GetData(int32_t index, int32_t type, int32_t count, void *buffer) const;
  int32_t GetCount(int32_t *count) const;
  int32_t GetUtf16Count(int32_t *count) const;

private:
  using AsciiText = std::vector<char>;
  using Utf16Text = std::vector<char16_t>;
  using Shorts = std::vector<uint16_t>;
  using Longs = std::vector<intptr_t>;
  using Rationals = std::vector<Rational>;
  // No value, or the value of the tag's kind; numbers are never held empty.
  using Value = std::variant<std::monostate, AsciiText, Utf16Text, Shorts, Longs, Rationals>;

  bool IsText() const;
  bool Accepts(int32_t type) const;
  bool FlagsFitValue(int32_t flags) const;

  template <typename Text> int32_t SetText(int32_t index, int32_t count, const void *data);
  template <typename Elements> int32_t SetElements(int32_t index, int32_t count, const void *data);
  template <typename Elements>
  int32_t GetElements(int32_t index, int32_t count, void *buffer) const;
  template <typename Elements> Elements &GrowTo(std::size_t size);

  int32_t id_;
  int32_t type_;
  int32_t flags_;
  Value value_;
  std::optional<intptr_t> file_offset_; // the long value while TAG_FLAG_IN_FILE is set
  VezavoruTagList *owner_ = nullptr;
};
