// Texts assembled in a fixed buffer. Every append is cut at the buffer's
// end, which is never passed, and the text always ends with a zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// An argument of a format: a number for "%d", a text for "%s".
struct FormatArgument {
  FormatArgument(int32_t value) : number(value) {}
  FormatArgument(const char *value) : is_text(true), text(value) {}

  bool is_text = false;
  int32_t number = 0;
  const char *text = nullptr;
};

// Whether two formats ask for the same conversions ("%d", "%s") in the
// same order. "%%" is a percent sign, not a conversion; a '%' followed by
// anything else makes the formats differ.
bool SameConversions(const char *format, const char *other);

class BoundedText {
public:
  // storage holds size bytes, at least 1.
  BoundedText(char *storage, std::size_t size);

  void Append(const char *text);
  // Appends format with its conversions filled from arguments in order:
  // "%d" a signed decimal, "%s" a text, "%%" a percent sign. A conversion
  // without an argument left gives nothing.
  void AppendFormatted(const char *format, std::initializer_list<FormatArgument> arguments);

  const char *c_str() const { return storage_; }
  std::size_t length() const { return length_; }

private:
  void AppendBytes(const char *bytes, std::size_t count);

  char *storage_;
  std::size_t size_;
  std::size_t length_ = 0;
};
