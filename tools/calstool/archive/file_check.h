// The check of one CALS file: its header read and identified, the file
// opened by the driver, its coded data decoded to the end, and its
// checksum taken from the same reads.
#pragma once

#include "archive/check_result.h"
#include "archive/digest_loading.h"
#include "archive/file_digest.h"
#include "cals/header_layout.h"
#include "cals/page_reading.h"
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

struct CheckOptions {
  PageReadOptions page;                // how each page's header is read
  std::optional<DigestKind> digest;    // the checksum to take, if any
  // The digest module's load under way, if any: the file is read while it
  // lasts (archive/deferred_digest.h). It must outlive the check.
  const DigestLoading *digest_loading = nullptr;
  // A walk by content: a file whose first bytes are not a CALS header is
  // passed over (Verdict::NotCals) instead of found damaged.
  bool by_content = false;
  // The rows that decode, up to the break when the data breaks, go where
  // it says.
  DecodedRowsWanted rows_wanted;
};

// What the check of name finds. Never throws for a bad file: what is wrong
// with it is in the result. An interrupt (io/interrupts.h) stops it with
// the ToolError of StopIfInterrupted.
CheckResult CheckFile(const Driver &driver, const std::string &name, const CheckOptions &options);

} // namespace calstool
