// The sizes a page read from a PNG, PBM or TIFF file may claim. The page
// becomes a CALS page, whose header holds at most 999999 pixels on a side,
// and it is held to the pixel cap. Each reader checks the size its header
// claims here before it allocates anything sized from it, so that a file
// of a few bytes cannot make the tool reserve memory for a page it does not
// hold.
#pragma once

#include <cstdint>
#include <string>

namespace calstool {

constexpr uint32_t kLargestCalsSide = 999999;

// Throws ToolError about subject when either side is over kLargestCalsSide
// (the line names that limit) or the page is over max_pixels (the line
// names --max-pixels). format is the file's kind as the line shows it.
void CheckInputPageSize(const char *format, uint32_t width, uint32_t height, uint64_t max_pixels,
                        const std::string &subject);

} // namespace calstool
