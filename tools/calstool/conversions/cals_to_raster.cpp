/*
 * Decodes a CALS page and writes it upright a row at a time, as a bilevel PNG or, for any other
 * kind, as a PBM.
 */
#include "conversions/conversions.h"

#include "conversions/decoded_page.h"
#include "formats/pbm_file.h"
#include "formats/png_file.h"
#include "io/output_file.h"
#include "raster/pixel_limit.h"
#include "raster/row_copy.h"

namespace calstool {

void CalsToRaster(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                  FileKind kind, uint64_t max_pixels, unsigned png_threads,
                  const std::string &out, LinksAtOutputs links) {
  // Comes before the decoder and the output are set up, so an oversized page throws without
  // either.
  CheckPixelLimit(page.width, page.height, max_pixels, reader.name());
  DecodedPage decoded(reader, page);
  // The writers take their sides from this source, not from page: a quarter turn swaps width and
  // height.
  RowSource &upright = decoded.upright();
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
