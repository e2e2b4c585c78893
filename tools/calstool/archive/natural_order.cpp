#include "archive/natural_order.h"

namespace calstool {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits of text from at, its leading zeros left off (all but
// a last one); at is moved past the run.
std::string_view NumberAt(std::string_view text, std::size_t &at) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end]))
    ++end;
  std::size_t start = at;
  while (start + 1 < end && text[start] == '0')
    ++start;
  at = end;
  return text.substr(start, end - start);
}

} // namespace

bool NaturallyBefore(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::string_view x = NumberAt(a, i);
      std::string_view y = NumberAt(b, j);
      if (x.size() != y.size())
        return x.size() < y.size();
      if (x != y)
        return x < y;
      continue;
    }
    if (a[i] != b[j])
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (i == a.size() && j < b.size())
    return true;
  if (j == b.size() && i < a.size())
    return false;
  return a < b;
}

} // namespace calstool
