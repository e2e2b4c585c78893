// The command line: which command, its options and its files.
#pragma once

#include "cals/header_layout.h"
#include "raster/pixel_limit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace calstool {

struct CommandLine {
  enum class Command { Help, Version, Info, Convert };
  Command command = Command::Help;
  std::string help_topic;    // Help: "", "info" or "convert"
  bool json = false;         // info --json
  std::optional<int> dpi;    // convert --dpi
  std::optional<int> rotate; // convert --rotate
  uint64_t max_pixels = kDefaultMaxPixels; // convert --max-pixels
  // info and convert --orientation-rule: the one rule for every CALS
  // input; none to detect it per file.
  std::optional<OrientationRule> orientation_rule;
  std::vector<std::string> files;
};

// Throws UsageError for a command line that cannot be carried out.
CommandLine ParseCommandLine(int argc, const char *const *argv);

} // namespace calstool
