// The jobs of the package beyond reading a page, each filling the core's
// option structs as calstool's command line does and calling the core.
#pragma once

#include "archive/file_digest.h"
#include "cals/page_reading.h"
#include "conversions/convert_options.h"
#include "driver/driver.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ruzivoz_python {

// A header record as (keyword, value) bytes: "keyword: value", or the
// value alone for an empty keyword.
using RecordPair = std::pair<std::string, std::string>;

// The page of height packed rows (width pixels, upright) written to out as
// CALS, coded in Group 4, stored turned by rotation, at dpi. records, when
// given, are the 16 header records to put in as a CALS to CALS copy keeps
// them. Throws ToolError; std::invalid_argument for records that are not
// 16 of at most 128 bytes.
void SavePage(const calstool::Driver &driver, const uint8_t *rows, uint32_t width,
              uint32_t height, int dpi, int rotation,
              const std::optional<std::vector<RecordPair>> &records, const std::string &out);

// What check finds in name, as the JSON object check --json prints for it,
// with its checksum of kind digest.
std::string CheckJson(const calstool::Driver &driver, const std::string &name,
                      const calstool::PageReadOptions &page, calstool::DigestKind digest);

// A convert of inputs to out, as calstool convert IN... OUT does it.
// Throws ToolError and UsageError as the core does.
void ConvertFiles(const calstool::Driver &driver, const calstool::ConvertOptions &options,
                  const std::vector<std::string> &inputs, const std::string &out);

} // namespace ruzivoz_python
