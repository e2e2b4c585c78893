// The check of one CALS file: its header read and identified, the file
// opened by the driver, its coded data decoded to the end, and its
// checksum taken from the same reads.
#pragma once

#include "archive/check_result.h"
#include "archive/file_digest.h"
#include "cals/header_layout.h"
#include "driver/driver.h"

#include <optional>
#include <string>

namespace calstool {

struct CheckOptions {
  std::optional<OrientationRule> rule; // the one orientation rule, or none
  std::optional<DigestKind> digest;    // the checksum to take, if any
  // A walk by content: a file whose first bytes are not a CALS header is
  // passed over (Verdict::NotCals) instead of found damaged.
  bool by_content = false;
};

// What the check of name finds. Never throws for a bad file: what is wrong
// with it is in the result. An interrupt (io/interrupts.h) stops it with
// the ToolError of StopIfInterrupted.
CheckResult CheckFile(const Driver &driver, const std::string &name, const CheckOptions &options);

} // namespace calstool
