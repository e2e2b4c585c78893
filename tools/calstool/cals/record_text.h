// A header record's 128 bytes as text that any XML document can carry and
// that gives the same bytes back. A CALS header declares no character set,
// so its bytes are not guessed at: printable ASCII stays as it is, every
// other byte (controls, bytes of 8 bits) and '%' itself is written %HH, and
// the spaces that pad the record to its end are left off.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calstool {

std::string RecordText(std::string_view record);

// The 128 bytes of a record from its RecordText; nothing when text is not
// one (a stray '%', a byte outside printable ASCII, too long).
std::optional<std::string> RecordFromText(std::string_view text);

} // namespace calstool
