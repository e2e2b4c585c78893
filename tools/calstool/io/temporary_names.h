// The names of the temporary files that outputs are written under until
// they are complete: STEM.calstool-NUMBER.part beside the output, where
// STEM tells whose it is (TemporaryStemOf, which each system's
// io/output_place_*.cpp defines as its names allow). A run that was
// killed leaves such files; a run taken up again finds its own by the stem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace calstool {

// stem + ".calstool-" + number + ".part".
std::string TemporaryName(const std::string &stem, uint64_t number);

// The stem of a name that TemporaryName could have made; nothing for any
// other name.
std::optional<std::string> StemOfTemporaryName(const std::string &name);

// The stem of the temporary files of an output named base (a name in a
// folder, not a path).
std::string TemporaryStemOf(const std::string &base);

} // namespace calstool
