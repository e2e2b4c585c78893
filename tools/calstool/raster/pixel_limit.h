// The largest page the tool agrees to hold or decode, so that a file of a
// few bytes that claims a huge page cannot take the machine's memory or
// hours of its time. Every reader checks a page's size against it before
// it allocates anything for the page.
#pragma once

#include <cstdint>
#include <string>

namespace calstool {

// 2 Gpx: a 600 dpi A0 sheet (about 558 Mpx) passes with a wide margin.
constexpr uint64_t kDefaultMaxPixels = 2'000'000'000;

// Throws ToolError about subject, naming the --max-pixels option, when a
// page of width x height pixels is over max_pixels.
void CheckPixelLimit(uint64_t width, uint64_t height, uint64_t max_pixels,
                     const std::string &subject);

} // namespace calstool
