// Text from files and command lines made safe to show on a terminal or in
// a log: a file name or a header record may hold control characters (an
// escape sequence, a carriage return that hides the rest of the line) or
// bytes that are not UTF-8.
#pragma once

#include <string>

namespace calstool {

// text with every control character (C0, DEL, C1) and every byte that is
// not part of a well-formed UTF-8 sequence written as \xNN; the rest, any
// other UTF-8 character included, unchanged.
std::string Printable(const std::string &text);

// True when every byte of text is part of a well-formed UTF-8 sequence
// (the texts that Printable leaves alone but for control characters).
bool IsUtf8(const std::string &text);

} // namespace calstool
