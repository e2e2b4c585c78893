// Bounded text assembly for the warning texts, whose localised forms may be
// longer than the buffers they go into.
#include "bounded_text.h"

#include "zelprint.h"

#include <cstring>

namespace {

// Moves past the next conversion that takes an argument and gives its
// letter: 'd', 's', or '?' for one that no English text asks for (the end
// of the text after a '%' included). False when there is none. "%%"
// takes no argument and is passed over.
bool NextConversion(const char *&cursor, char &conversion) {
  for (;;) {
    const char *percent = std::strchr(cursor, '%');
    if (percent == nullptr)
      return false;
    char letter = percent[1];
    cursor = percent + (letter != 0 ? 2 : 1);
    if (letter == '%')
      continue;
    conversion = letter == 'd' || letter == 's' ? letter : '?';
    return true;
  }
}

} // namespace

bool SameConversions(const char *format, const char *other) {
  char a = 0;
  char b = 0;
  for (;;) {
    bool more_a = NextConversion(format, a);
    bool more_b = NextConversion(other, b);
    if (more_a != more_b)
      return false;
    if (!more_a)
      return true;
    if (a != b || a == '?')
      return false;
  }
}

BoundedText::BoundedText(char *storage, std::size_t size) : storage_(storage), size_(size) {
  storage_[0] = 0;
}

void BoundedText::AppendBytes(const char *bytes, std::size_t count) {
  std::size_t room = size_ - 1 - length_;
  if (count > room)
    count = room;
  std::memcpy(storage_ + length_, bytes, count);
  length_ += count;
  storage_[length_] = 0;
}

void BoundedText::Append(const char *text) {
  if (text != nullptr)
    AppendBytes(text, std::strlen(text));
}

void BoundedText::AppendFormatted(const char *format,
                                  std::initializer_list<FormatArgument> arguments) {
  if (format == nullptr)
    return;
  const FormatArgument *next = arguments.begin();
  const char *cursor = format;
  while (*cursor != 0) {
    const char *percent = std::strchr(cursor, '%');
    if (percent == nullptr) {
      Append(cursor);
      return;
    }
    AppendBytes(cursor, static_cast<std::size_t>(percent - cursor));
    char conversion = percent[1];
    cursor = percent + (conversion != 0 ? 2 : 1);
    if (conversion == '%') {
      AppendBytes("%", 1);
    } else if (conversion == 'd' || conversion == 's') {
      if (next == arguments.end())
        continue;
      const FormatArgument &argument = *next++;
      if (argument.is_text) {
        Append(argument.text);
      } else {
        char digits[12];
        char *end = FormatDecimal(digits, argument.number, 0);
        AppendBytes(digits, static_cast<std::size_t>(end - digits));
      }
    } else {
      AppendBytes(percent, static_cast<std::size_t>(cursor - percent)); // kept as written
    }
  }
}
