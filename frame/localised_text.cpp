// Localisation through LocTextFind and LocTextCopyN: the library says how
// many bytes the text to use has, and the copy is made from the translation
// or, when there is none, from the English text.
#include "localised_text.h"

#include "zellocn/zellocn.h"

#include <cstring>
#include <vector>

std::string LocaliseText(const char *english) {
  int32_t reported = 0;
  const char *found = LocTextFind(english, &reported);
  std::size_t size = reported > 0 ? static_cast<std::size_t>(reported) : 0;
  std::vector<char> area(size + 1, 0); // one zero more than asked: the text always ends
  if (found != nullptr) {
    LocTextCopyN(area.data(), found, static_cast<int32_t>(size));
  } else {
    // never more than the English text holds, whatever size was reported
    std::size_t english_size = std::strlen(english) + 1;
    std::memcpy(area.data(), english, size < english_size ? size : english_size);
  }
  return std::string(area.data());
}
