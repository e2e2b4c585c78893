// A CALS page as a thumbnail: shown upright and scaled down to fit a box,
// each pixel the grey mean of the page pixels it covers.
#pragma once

#include "cals/cals_reader.h"
#include "commands/command_line.h"
#include "driver/driver.h"

#include <cstdint>
#include <string>

namespace calstool {

// An 8-bit grey PNG of the upright page (as page.layout says) fitted into
// box; a page that fits already keeps its size and is written as a 1-bit
// PNG, its pixels unchanged. Memory stays flat whatever the page's size; a
// page of more than max_pixels is refused before it is decoded. Throws
// ToolError.
void CalsToThumbnail(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                     const FitBox &box, uint64_t max_pixels, const std::string &out);

// The same for a page whose coded data may break: the rows before the
// break are drawn and the rest of the page is hatched in grey. Returns the
// rows drawn, page.height for a whole page; writes nothing and returns 0
// when not even the first row can be decoded. Throws ToolError when the
// output fails or the page is over max_pixels.
uint32_t CalsToPartialThumbnail(const Driver &driver, CalsReader &reader,
                                const PageAttributes &page, const FitBox &box,
                                uint64_t max_pixels, const std::string &out);

} // namespace calstool
