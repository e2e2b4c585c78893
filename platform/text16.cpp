// UTF-16 prefix comparisons, the same on every platform.
#include "win32.h"

namespace {

// Folds only A to Z and leaves other letters alone, so the result does not depend on a locale.
WCHAR AsciiLower(WCHAR c) { return c >= 'A' && c <= 'Z' ? static_cast<WCHAR>(c + ('a' - 'A')) : c; }

// Stops at the first difference, at a NUL in both texts, or after count units. A text that ends
// early sorts first: "ab" against "abc" gives -1 with count 3, but 0 with count 2.
template <typename Fold> int Compare(const WCHAR *a, const WCHAR *b, std::size_t count, Fold fold) {
  for (std::size_t i = 0; i < count; ++i) {
    WCHAR x = fold(a[i]);
    WCHAR y = fold(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
    if (x == 0)
      return 0;
  }
  return 0;
}

} // namespace

int WcsNCmp(const WCHAR *a, const WCHAR *b, std::size_t count) {
  return Compare(a, b, count, [](WCHAR c) { return c; });
}

int WcsNICmp(const WCHAR *a, const WCHAR *b, std::size_t count) {
  return Compare(a, b, count, AsciiLower);
}
