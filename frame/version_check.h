// The check of the host tag library's version before the format services
// are used: the library must be at version 51.180 or newer.
#pragma once

#include "tag_library_version.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kRequiredTagLibMajor = 51;
constexpr int32_t kRequiredTagLibMinor = 180;
constexpr std::size_t kWarningMessageSize = 260;
constexpr std::size_t kVersionPhraseSize = 40;

enum class TagLibVerdict {
  kUnknown,       // nothing to check against: go on silently
  kNoInformation, // the version resource is empty: warn
  kRecentEnough,  // go on
  kTooOld,        // warn
};

// The decision for a version read from the library, in the order that
// gives an undetermined version precedence over the comparison.
TagLibVerdict JudgeTagLibVersion(TagLibVersion version);

// Writes the warning for a verdict that warns into message, with the
// localised texts, the format's display name and the version's numbers.
// Neither message nor the phrase inside it passes its buffer.
void ComposeVersionWarning(const char *format_name, TagLibVerdict verdict, TagLibVersion version,
                           char (&message)[kWarningMessageSize]);

// Returns 0 when the driver may use the tag library, or ERR_OLD_LIBRARY
// after showing the warning box. The version is read once per process, at
// the first check; every failing check shows the warning again. A read that
// runs out of memory throws std::bad_alloc and is made again at the next
// check.
// format_name is the localised display name of the format.
int32_t CheckTagLibVersion(const char *format_name);
