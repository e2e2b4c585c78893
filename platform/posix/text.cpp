// UTF-8 (the ANSI code page here) and UTF-16 conversions, and string lengths.
#include "internal.h"

#include <cstring>

namespace posix_layer {

namespace {

// Converts text between UTF-8 and UTF-16 by way of single code points, and builds the Win32
// conversion calls on top of that. Both directions replace malformed input with U+FFFD instead of
// failing, so errors come only from bad arguments, a short buffer, an oversized result or lack of
// memory. The Win32 calls check their arguments, convert into a temporary string and pass it to
// Deliver, which answers size queries and copies to the caller. No state is kept between calls
// except the thread's last error.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed input
// yields the replacement character and consumes one byte.
char32_t DecodeUtf8(const unsigned char *text, std::size_t length, std::size_t &i) {
  unsigned char lead = text[i];
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra;
  char32_t value;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    // The bounds test comes first so that a truncated sequence is not read past its end. Only the
    // lead byte is skipped, so the byte that broke the sequence is decoded afresh: E2 41 gives
    // U+FFFD, then "A".
    if (i + k >= length || (text[i + k] & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    value = (value << 6) | (text[i + k] & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  // Overlong forms, surrogates and values above U+10FFFF are complete sequences, so they are
  // consumed whole and give one U+FFFD: C0 AF decodes to 0x2F, below the minimum 0x80.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return kReplacement;
  return value;
}

} // namespace

std::u16string Utf8ToUtf16(const char *text, std::size_t length) {
  std::u16string out;
  // Enough for any input, since a sequence never yields more units than it has bytes (four bytes
  // become two units).
  out.reserve(length);
  auto bytes = reinterpret_cast<const unsigned char *>(text);
  for (std::size_t i = 0; i < length;) {
    char32_t c = DecodeUtf8(bytes, length, i);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper ten bits 0x3D and lower ten bits 0x200 give the pair
      // D83D DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t *text, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t c = text[i];
    // A high surrogate in last place fails the length test and falls through to the replacement
    // below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC, for example, becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool Utf16ToUtf8(LPCWSTR text, std::string &out) {
  if (text == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return OrOutOfMemory(false, [&] {
    // The conversion finishes before the assignment, so out keeps its old content when memory runs
    // out.
    out = Utf16ToUtf8(text, static_cast<std::size_t>(lstrlenW(text)));
    return true;
  });
}

} // namespace posix_layer

namespace {

bool KnownCodePage(UINT code_page) { return code_page == CP_ACP || code_page == CP_UTF8; }

// Copies a converted text to the caller, or reports the size needed.
template <typename Char>
int Deliver(const std::basic_string<Char> &converted, Char *target, int target_length) {
  if (converted.size() > static_cast<std::size_t>(INT32_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = static_cast<int>(converted.size());
  // A zero length asks for the size only; target is not looked at and may be null.
  if (target_length == 0)
    return needed;
  // A short buffer gets nothing, not a cut text.
  if (target == nullptr || target_length < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Lengths count Char units while memcpy counts bytes. No terminator is added here; one is
  // present only if the source length covered it.
  std::memcpy(target, converted.data(), converted.size() * sizeof(Char));
  return needed;
}

} // namespace

int WINAPI MultiByteToWideChar(UINT code_page, DWORD, LPCSTR source, int source_length,
                               LPWSTR target, int target_length) {
  if (!KnownCodePage(code_page) || source == nullptr || source_length == 0 ||
      source_length < -1 || target_length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminating NUL is converted and counted too: "abc" gives 4, but 3 when the length
  // 3 is passed.
  std::size_t length = source_length == -1 ? std::strlen(source) + 1
                                           : static_cast<std::size_t>(source_length);
  return posix_layer::OrOutOfMemory(0, [&] {
    return Deliver(posix_layer::Utf8ToUtf16(source, length), target, target_length);
  });
}

int WINAPI WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR source, int source_length,
                               LPSTR target, int target_length, LPCSTR, BOOL *used_default) {
  if (!KnownCodePage(code_page) || source == nullptr || source_length == 0 ||
      source_length < -1 || target_length < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (used_default != nullptr)
    *used_default = FALSE;
  std::size_t length = source_length == -1 ? static_cast<std::size_t>(lstrlenW(source)) + 1
                                           : static_cast<std::size_t>(source_length);
  return posix_layer::OrOutOfMemory(0, [&] {
    return Deliver(posix_layer::Utf16ToUtf8(source, length), target, target_length);
  });
}

int WINAPI lstrlenA(LPCSTR text) {
  return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

int WINAPI lstrlenW(LPCWSTR text) {
  if (text == nullptr)
    return 0;
  int length = 0;
  while (text[length] != 0)
    ++length;
  return length;
}

LPSTR WINAPI lstrcpyA(LPSTR target, LPCSTR source) { return std::strcpy(target, source); }

LPWSTR WINAPI lstrcpyW(LPWSTR target, LPCWSTR source) {
  LPWSTR out = target;
  // The NUL is copied before the loop ends, so target needs room for lstrlenW(source) + 1 units.
  while ((*out++ = *source++) != 0) {
  }
  return target;
}
