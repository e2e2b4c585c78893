// A CALS page as a thumbnail: shown upright and scaled down to fit a box,
// each pixel the grey mean of the page pixels it covers.
#pragma once

#include "cals/cals_reader.h"
#include "conversions/convert_options.h"
#include "driver/driver.h"
#include "io/output_file.h"

#include <cstdint>
#include <memory>
#include <string>

namespace calstool {

// An 8-bit grey PNG of the upright page (as page.layout says) fitted into
// box; a page that fits already keeps its size and is written as a 1-bit
// PNG, its pixels unchanged. Memory stays flat whatever the page's size; a
// page of more than max_pixels is refused before it is decoded. Throws
// ToolError.
void CalsToThumbnail(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                     const FitBox &box, uint64_t max_pixels, const std::string &out,
                     LinksAtOutputs links);

// The same for a page whose coded data may break: the rows before the
// break are drawn and the rest of the page is hatched in grey. Returns the
// rows drawn, page.height for a whole page; writes nothing and returns 0
// when not even the first row can be decoded. Throws ToolError when the
// output fails or the page is over max_pixels.
uint32_t CalsToPartialThumbnail(const Driver &driver, CalsReader &reader,
                                const PageAttributes &page, const FitBox &box,
                                uint64_t max_pixels, const std::string &out, LinksAtOutputs links);

// A partial thumbnail drawn from rows that another pass decodes (the
// check's, so that a page is decoded once): the rows given, top first, and
// the page from the first row that did not come hatched in grey, as
// CalsToPartialThumbnail draws it. Memory stays flat as there.
class PartialThumbnail {
public:
  // Writes the thumbnail of page fitted into box to target as it is drawn,
  // which the caller commits once Finish() has drawn a thumbnail; without
  // a target, the thumbnail is held whole (a byte a pixel) for Write().
  // Throws ToolError about subject for a page over max_pixels, or when
  // target cannot be written.
  PartialThumbnail(const PageAttributes &page, const FitBox &box, uint64_t max_pixels,
                   OutputTarget *target, const std::string &subject);
  ~PartialThumbnail();
  PartialThumbnail(const PartialThumbnail &) = delete;
  PartialThumbnail &operator=(const PartialThumbnail &) = delete;

  // The page's next stored row as its changing elements (as
  // G4Decoder::changes() gives them). Throws ToolError when the output
  // fails; no more rows than the page has may come.
  void AddRow(const uint32_t *changes);
  // Finishes the thumbnail, writing it to the target given, and returns
  // the rows given; writes nothing and returns 0 when none came. Throws
  // ToolError when the output fails.
  uint32_t Finish();
  // A thumbnail held whole and finished with rows, to target (on any
  // thread, as long as no other uses the thumbnail). Throws ToolError.
  void Write(OutputTarget &target);

private:
  struct Drawing;
  std::unique_ptr<Drawing> drawing_;
};

} // namespace calstool
