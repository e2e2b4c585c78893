// The check's page, index.html: a summary at the top, a filter that shows
// only the damaged files, and a card per file. One file that needs nothing
// else but its thumbnails: its style and its script are inside it, and it
// loads nothing from anywhere else.
#pragma once

#include "archive/check_result.h"
#include "io/byte_output.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

// Every thumbnail of the page fits this square.
constexpr uint32_t kReportThumbnailSide = 240;

// Writes the page to output, a card at a time: results[i] with the
// thumbnail thumbnails[i] (a name relative to the page; "" for none).
// Throws ToolError when writing fails.
void WriteReportPage(ByteOutput &output, const std::vector<CheckResult> &results,
                     const std::vector<std::string> &thumbnails, const CheckSummary &summary);

} // namespace calstool
