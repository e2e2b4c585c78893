// The check of one CALS file: opened by the driver, its header read, its
// coded data decoded to the end.
#pragma once

#include "archive/check_result.h"
#include "cals/header_layout.h"
#include "driver/driver.h"

#include <optional>
#include <string>

namespace calstool {

// What the check of name finds. Never throws for a bad file: what is wrong
// with it is in the result. An interrupt (io/interrupts.h) stops it with
// the ToolError of StopIfInterrupted.
CheckResult CheckFile(const Driver &driver, const std::string &name,
                      std::optional<OrientationRule> rule);

} // namespace calstool
