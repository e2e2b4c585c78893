#include "conversions/conversions.h"

#include "codec/g4_codec.h"
#include "conversions/coded_copy.h"
#include "formats/pbm_file.h"
#include "formats/png_file.h"
#include "io/output_file.h"
#include "raster/mirrored_source.h"
#include "raster/pixel_limit.h"
#include "raster/rotation.h"
#include "raster/row_copy.h"

namespace calstool {

namespace {

// The coded data is decoded from memory: libtiff takes a strip whole.
CodedData ReadCoded(CalsReader &reader) {
  CodedData coded;
  CopyCoded(reader,
            [&coded](const uint8_t *bytes, std::size_t size) { coded.Append(bytes, size); });
  return coded;
}

} // namespace

void CalsToRaster(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                  FileKind kind, uint64_t max_pixels, const std::string &out) {
  CheckPixelLimit(page.width, page.height, max_pixels, reader.name());
  G4Decoder decoder(ReadCoded(reader), page.width, page.height, reader.name());
  MirroredSource mirrored(decoder);
  RowSource &stored = page.layout.mirrored ? static_cast<RowSource &>(mirrored) : decoder;
  TurnedSource upright(stored, page.layout.turn);
  OutputTarget target(driver, out);
  ByteOutput &output = target.OpenBytes();
  if (kind == FileKind::Png) {
    PngWriter writer(output, upright.width(), upright.height(), DotsPerInch(page.resolution),
                     out);
    CopyRows(upright, [&writer](const uint8_t *row) { writer.WriteRow(row); });
    writer.Finish();
  } else {
    PbmWriter writer(output, upright.width(), upright.height());
    CopyRows(upright, [&writer](const uint8_t *row) { writer.WriteRow(row); });
  }
  target.Commit();
}

} // namespace calstool
