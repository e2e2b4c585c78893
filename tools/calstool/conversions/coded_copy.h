// Moving a page's coded bytes from a CALS reader to wherever they go next,
// a piece at a time.
#pragma once

#include "cals/cals_reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace calstool {

using ByteSink = std::function<void(const uint8_t *, std::size_t)>;

// Hands every coded byte of the page to sink, in order. A page without any
// is an error: no reader takes an image without data.
void CopyCoded(CalsReader &reader, const ByteSink &sink);

// A mirrored page is stored with its rows mirrored back and its turn
// alone: shown upright it is its stored rows mirrored and then turned, so
// the mirrored rows with that turn show the same, and a reader that
// honours only turns (as most do) shows it right. These are the attributes
// it is stored with.
PageAttributes UnmirroredPage(const PageAttributes &page);

// The mirrored page's rows decoded, mirrored back and coded again in
// Group 4 to sink (within max_pixels); out names the output in errors.
void RecodeUnmirrored(CalsReader &reader, const PageAttributes &page, uint64_t max_pixels,
                      const ByteSink &sink, const std::string &out);

} // namespace calstool
