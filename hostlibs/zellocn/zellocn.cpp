// Localised texts keyed by their English text. Translations are kept for
// the life of the process, so that an address handed out stays valid when
// a host replaces or removes the translation afterwards.
#include "zellocn/zellocn.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

namespace {

class TranslationTable {
public:
  // The translation of english, or null. Looking up allocates nothing.
  const std::string *Find(std::string_view english) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = current_.find(english);
    return found == current_.end() ? nullptr : found->second;
  }

  void Set(const char *english, const char *localised) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (localised == nullptr) {
      auto found = current_.find(std::string_view(english));
      if (found != current_.end())
        current_.erase(found);
      return;
    }
    kept_.emplace_back(localised);
    current_[english] = &kept_.back();
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    current_.clear();
  }

private:
  std::mutex mutex_;
  std::map<std::string, const std::string *, std::less<>> current_;
  std::deque<std::string> kept_; // every translation ever installed; never shrinks
};

TranslationTable &Table() {
  static TranslationTable table;
  return table;
}

const char *OrEmpty(const char *text) { return text != nullptr ? text : ""; }

// The localised form of text, and its length without the zero.
const char *Localised(const char *text, std::size_t &length) {
  text = OrEmpty(text);
  if (const std::string *translation = Table().Find(text)) {
    length = translation->size();
    return translation->c_str();
  }
  length = std::strlen(text);
  return text;
}

int32_t SizeAsInt(std::size_t size) {
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

} // namespace

int32_t RUZ_CALL LocTextLength(const char *text) {
  std::size_t length = 0;
  Localised(text, length);
  return SizeAsInt(length);
}

char *RUZ_CALL LocTextCopy(char *buffer, const char *text, int32_t size) {
  if (buffer == nullptr || size <= 0)
    return nullptr;
  std::size_t length = 0;
  const char *source = Localised(text, length);
  std::size_t room = static_cast<std::size_t>(size) - 1;
  std::size_t copied = length < room ? length : room;
  std::memcpy(buffer, source, copied);
  buffer[copied] = 0;
  return buffer;
}

const char *RUZ_CALL LocTextFind(const char *text, int32_t *size_out) {
  const std::string *translation = Table().Find(OrEmpty(text));
  if (size_out != nullptr)
    *size_out = SizeAsInt(
        (translation != nullptr ? translation->size() : std::strlen(OrEmpty(text))) + 1);
  return translation != nullptr ? translation->c_str() : nullptr;
}

char *RUZ_CALL LocTextCopyN(char *buffer, const char *source, int32_t size) {
  if (buffer != nullptr && source != nullptr && size > 0)
    std::memcpy(buffer, source, static_cast<std::size_t>(size));
  return buffer;
}

int32_t RUZ_CALL LocTextSet(const char *english, const char *localised) {
  if (english == nullptr || *english == 0)
    return ERR_INVALID_ARG;
  try {
    Table().Set(english, localised);
    return 0;
  } catch (const std::bad_alloc &) {
    return ERR_NO_MEMORY;
  }
}

void RUZ_CALL LocTextClear(void) { Table().Clear(); }
