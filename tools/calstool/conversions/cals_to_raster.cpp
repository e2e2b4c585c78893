#include "conversions/conversions.h"

#include "codec/g4_decoder.h"
#include "formats/pbm_file.h"
#include "formats/png_file.h"
#include "io/output_file.h"
#include "raster/mirrored_source.h"
#include "raster/pixel_limit.h"
#include "raster/rotation.h"
#include "raster/row_copy.h"

namespace calstool {

void CalsToRaster(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                  FileKind kind, uint64_t max_pixels, unsigned png_threads,
                  const std::string &out, LinksAtOutputs links) {
  CheckPixelLimit(page.width, page.height, max_pixels, reader.name());
  // The coded data reaches the decoder through the driver a piece at a
  // time, as it decodes: read once, never held whole.
  CodedInput input{
      [&reader](uint8_t *bytes, std::size_t size) { return reader.Read(bytes, size); }};
  G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
  MirroredSource mirrored(decoder);
  RowSource &stored = page.layout.mirrored ? static_cast<RowSource &>(mirrored) : decoder;
  TurnedSource upright(stored, page.layout.turn);
  OutputTarget target(driver, out, links);
  ByteOutput &output = target.OpenBytes();
  if (kind == FileKind::Png) {
    PngWriter writer(output, upright.width(), upright.height(), DotsPerInch(page.resolution), out,
                     PngRows::Bilevel, png_threads);
    CopyRows(upright, [&writer](const uint8_t *row) { writer.WriteRow(row); });
    writer.Finish();
  } else {
    PbmWriter writer(output, upright.width(), upright.height());
    CopyRows(upright, [&writer](const uint8_t *row) { writer.WriteRow(row); });
  }
  target.Commit();
}

} // namespace calstool
