// The check of one CALS file: opened by the driver, its header read, its
// coded data decoded to the end.
#pragma once

#include "archive/check_result.h"
#include "cals/header_layout.h"
#include "cals/page_attributes.h"
#include "driver/driver.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace calstool {

// Where the check hands each row it decodes, as its changing elements
// (G4Decoder::changes()), so that a picture of the page comes from the
// same pass. It must not throw.
using DecodedRowSink = std::function<void(const uint32_t *)>;
// Asked once a Group 4 page's header is read, with the page as the check
// found it (its layout by the orientation rule): the sink for its rows, or
// an empty one when none are wanted.
using DecodedRowsWanted = std::function<DecodedRowSink(const PageAttributes &)>;

// What the check of name finds. Never throws for a bad file: what is wrong
// with it is in the result. An interrupt (io/interrupts.h) stops it with
// the ToolError of StopIfInterrupted. With rows_wanted, the rows that
// decode, up to the break when the data breaks, go where it says.
CheckResult CheckFile(const Driver &driver, const std::string &name,
                      std::optional<OrientationRule> rule,
                      const DecodedRowsWanted &rows_wanted = {});

} // namespace calstool
