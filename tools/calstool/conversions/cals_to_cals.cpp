#include "conversions/conversions.h"

#include "cals/cals_writer.h"
#include "codec/g4_decoder.h"
#include "codec/g4_encoder.h"
#include "conversions/coded_copy.h"
#include "io/output_file.h"
#include "raster/mirrored_source.h"
#include "raster/pixel_limit.h"
#include "raster/row_copy.h"

namespace calstool {

void CalsToCals(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                const std::string &out, LinksAtOutputs links) {
  OutputTarget target(driver, out, links);
  CalsWriter writer(driver, target.BeginWrite(), page, out);
  CopyCoded(reader,
            [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); });
  writer.Finish();
  target.Commit();
}

void MirroredCalsToCals(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                        uint64_t max_pixels, const std::string &out, LinksAtOutputs links) {
  CheckPixelLimit(page.width, page.height, max_pixels, reader.name());
  CodedInput input{
      [&reader](uint8_t *bytes, std::size_t size) { return reader.Read(bytes, size); }};
  G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
  MirroredSource unmirrored(decoder);
  // Shown upright, the page is its stored rows mirrored and then turned:
  // the mirrored rows, stored with that turn, show the same.
  PageAttributes stored = page;
  stored.rotation = page.layout.turn;
  stored.layout = Layout{false, page.layout.turn};
  OutputTarget target(driver, out, links);
  CalsWriter writer(driver, target.BeginWrite(), stored, out);
  G4Encoder encoder(page.width, page.height,
                    [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); },
                    out);
  CopyRows(unmirrored, [&encoder](const uint8_t *row) { encoder.WriteRow(row); });
  encoder.Finish();
  writer.Finish();
  target.Commit();
}

} // namespace calstool
