/*
 * Moves a page's Group 4 data from a reader to a sink, either untouched in chunks or through a
 * decoder, a mirroring source and an encoder. A caller that recodes must store the page with the
 * attributes UnmirroredPage gives.
 */
#include "conversions/coded_copy.h"

#include "codec/g4_decoder.h"
#include "codec/g4_encoder.h"
#include "driver/tool_error.h"
#include "raster/mirrored_source.h"
#include "raster/pixel_limit.h"
#include "raster/row_copy.h"

#include <vector>

namespace calstool {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

} // namespace

void CopyCoded(CalsReader &reader, const ByteSink &sink) {
  std::vector<uint8_t> chunk(kChunk);
  bool any = false;
  // A read of zero bytes ends the loop; a shorter piece is passed on with its own size.
  while (std::size_t got = reader.Read(chunk.data(), chunk.size())) {
    sink(chunk.data(), got);
    any = true;
  }
  if (!any)
    throw ToolError(reader.name(), "the page holds no coded data");
}

PageAttributes UnmirroredPage(const PageAttributes &page) {
  PageAttributes stored = page;
  // Rotation and layout change together: a page mirrored with turn 90 gets rotation 90 and an
  // unmirrored layout of turn 90.
  stored.rotation = page.layout.turn;
  stored.layout = Layout{false, page.layout.turn};
  return stored;
}

void RecodeUnmirrored(CalsReader &reader, const PageAttributes &page, uint64_t max_pixels,
                      const ByteSink &sink, const std::string &out) {
  CheckPixelLimit(page.width, page.height, max_pixels, reader.name());
  CodedInput input{
      [&reader](uint8_t *bytes, std::size_t size) { return reader.Read(bytes, size); }};
  G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
  MirroredSource unmirrored(decoder);
  G4Encoder encoder(page.width, page.height, sink, out);
  CopyRows(unmirrored, [&encoder](const uint8_t *row) { encoder.WriteRow(row); });
  encoder.Finish();
}

} // namespace calstool
