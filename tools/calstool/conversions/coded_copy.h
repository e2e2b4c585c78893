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

} // namespace calstool
