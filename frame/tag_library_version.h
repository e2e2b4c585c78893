// The file version of the host's tag library, as its version resource
// gives it.
#pragma once

#include <cstddef>
#include <cstdint>

struct TagLibVersion {
  int32_t major;
  int32_t minor;
};

// Undetermined: the module, its file name or its version resource was not
// found, the block could not be had, or a version query failed.
constexpr TagLibVersion kTagLibVersionUndetermined = {0, -1};
// The version resource could not be loaded, or a queried value was empty.
constexpr TagLibVersion kTagLibVersionEmpty = {0, 0};

// Reads the version of the loaded tag library module from its file,
// without loading the module. Throws std::bad_alloc when memory ran out on
// the way, which tells nothing about the version.
TagLibVersion ReadTagLibVersion();

// The numbers of a version text of at most length bytes (it may end
// earlier with a zero): major up to the first '.', minor from there up to
// the next '.'; the rest is ignored. Every character counts as a decimal
// digit, number * 10 + (character - '0') with signed 8-bit characters;
// the arithmetic wraps at 32 bits.
TagLibVersion ParseVersionText(const char *text, std::size_t length);
