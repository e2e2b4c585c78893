/*
 * Writes a one-page raster as a CALS file, either by copying the Group 4 bytes it already has or
 * by coding its rows again. RasterToCals opens a PNG or PBM input and wraps its reader in a
 * RasterPage; RasterPageToCals does the writing and also takes pages that other callers prepare.
 * Rows are pulled through the turn into the encoder, whose bytes reach the CALS writer through the
 * sink.
 */
#include "conversions/conversions.h"

#include "cals/cals_writer.h"
#include "codec/g4_encoder.h"
#include "conversions/header_records_restore.h"
#include "driver/tool_error.h"
#include "formats/pbm_file.h"
#include "formats/png_file.h"
#include "io/byte_input.h"
#include "io/output_file.h"
#include "raster/rotation.h"
#include "raster/row_copy.h"

#include <memory>

namespace calstool {

namespace {

constexpr int32_t kDefaultDpi = 300;

} // namespace

void RasterPageToCals(const Driver &driver, const ConvertOptions &options, RasterPage &raster,
                      const std::string &out) {
  // Upright is the input turned counter-clockwise by its own rotation; the
  // CALS raster is upright turned clockwise by the header's rotation.
  int rotation = options.rotate.value_or(raster.rotation);
  // Adding 360 keeps the result from going negative: an input rotation of 0 with 270 asked for
  // gives (0 - 270 + 360) % 360 = 90. Without options.rotate the two are equal and the turn is 0.
  int turn = (raster.rotation - rotation + 360) % 360;
  TurnedSource stored(raster.rows, turn);

  int32_t dpi = options.dpi.value_or(raster.dots_per_inch);
  if (dpi < 1 || dpi > 9999)
    dpi = kDefaultDpi;
  PageAttributes page;
  page.width = stored.width();
  page.height = stored.height();
  page.rotation = rotation;
  page.resolution = Resolution{dpi, 1};

  OutputTarget target(driver, out, options.links_at_outputs);
  const std::string &written = target.BeginWrite();
  CalsWriter writer(driver, written, page, out);
  ByteSink sink = [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); };
  // Coded bytes describe the rows as they lie in the input, so a page that has to be turned is
  // encoded afresh even when it has them.
  if (raster.coded_bytes && turn == 0) {
    raster.coded_bytes(sink);
  } else {
    G4Encoder encoder(stored.width(), stored.height(), sink, out);
    CopyRows(stored, [&encoder](const uint8_t *row) { encoder.WriteRow(row); });
    encoder.Finish();
  }
  writer.Finish();
  // Works on the written file by its name, so it comes after writer.Finish() and before the
  // commit.
  if (!raster.header_records.empty())
    RestoreHeaderRecords(driver, written, raster.header_records, out);
  target.Commit();
}

void RasterToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
                  FileKind in_kind, const std::string &out) {
  ByteInput input(driver, in);
  // Each reader refuses a page over max_pixels before it allocates for it.
  std::unique_ptr<RowSource> source;
  int32_t dots_per_inch = 0;
  if (in_kind == FileKind::Png) {
    auto png = std::make_unique<PngReader>(input, options.max_pixels);
    dots_per_inch = png->dots_per_inch();
    source = std::move(png);
  } else if (in_kind == FileKind::Pbm) {
    source = std::make_unique<PbmReader>(input, options.max_pixels);
  } else {
    throw ToolError(in, "is not a PNG or PBM file"); // TIFF goes through the TIFF module
  }
  RasterPage page(*source);
  page.dots_per_inch = dots_per_inch;
  RasterPageToCals(driver, options, page, out);
}

} // namespace calstool
