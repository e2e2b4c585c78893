#include "conversions/conversions.h"

#include "cals/cals_writer.h"
#include "codec/g4_encoder.h"
#include "conversions/coded_copy.h"
#include "conversions/header_records_restore.h"
#include "conversions/page_outputs.h"
#include "driver/tool_error.h"
#include "formats/pbm_file.h"
#include "formats/png_file.h"
#include "formats/tiff_file.h"
#include "io/byte_input.h"
#include "io/output_file.h"
#include "raster/rotation.h"
#include "raster/row_copy.h"

#include <memory>

namespace calstool {

namespace {

constexpr int32_t kDefaultDpi = 300;

// A PNG, PBM or TIFF input: its rows, the turn that shows them upright, and
// its resolution.
struct RasterInput {
  std::unique_ptr<RowSource> source;
  TiffReader *tiff = nullptr; // the source, when it is a TIFF
  int rotation = 0;
  int32_t dots_per_inch = 0;
};

// The TIFF's page as the reader has it selected now.
void TakeTiffPage(RasterInput &raster) {
  raster.dots_per_inch = raster.tiff->dots_per_inch();
  raster.rotation = raster.tiff->rotation();
}

// Each reader refuses a page over max_pixels before it allocates for it.
RasterInput OpenRaster(ByteInput &input, FileKind kind, uint64_t max_pixels) {
  RasterInput raster;
  if (kind == FileKind::Png) {
    auto png = std::make_unique<PngReader>(input, max_pixels);
    raster.dots_per_inch = png->dots_per_inch();
    raster.source = std::move(png);
  } else if (kind == FileKind::Pbm) {
    raster.source = std::make_unique<PbmReader>(input, max_pixels);
  } else {
    auto tiff = std::make_unique<TiffReader>(input, max_pixels);
    raster.tiff = tiff.get();
    raster.source = std::move(tiff);
    TakeTiffPage(raster);
  }
  return raster;
}

// The page the raster holds now, as a CALS file out, with the header
// records a TIFF page brought from CALS keeps and, when it is stored as it
// lies, its coded bytes.
void WriteRaster(const Driver &driver, const ConvertOptions &options, RasterInput &raster,
                 const std::string &out) {
  RasterPage page(*raster.source);
  page.rotation = raster.rotation;
  page.dots_per_inch = raster.dots_per_inch;
  if (raster.tiff != nullptr) {
    page.header_records = raster.tiff->header_records();
    if (raster.tiff->coded_as_cals())
      page.coded_bytes = [&raster](const ByteSink &sink) { raster.tiff->CopyCodedBytes(sink); };
  }
  RasterPageToCals(driver, options, page, out);
}

// The line of a TIFF page whose directory cannot be read, which ends what
// can be read of the file.
std::string UnreachablePages(int number, int count) {
  std::string problem = "page " + std::to_string(number) + ": cannot read its directory";
  if (number == count)
    return problem;
  return problem + ", and so none of the " + std::to_string(count - number) + " pages after it";
}

} // namespace

void RasterPageToCals(const Driver &driver, const ConvertOptions &options, RasterPage &raster,
                      const std::string &out) {
  // Upright is the input turned counter-clockwise by its own rotation; the
  // CALS raster is upright turned clockwise by the header's rotation.
  int rotation = options.rotate.value_or(raster.rotation);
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
  if (raster.coded_bytes && turn == 0) {
    raster.coded_bytes(sink);
  } else {
    G4Encoder encoder(stored.width(), stored.height(), sink, out);
    CopyRows(stored, [&encoder](const uint8_t *row) { encoder.WriteRow(row); });
    encoder.Finish();
  }
  writer.Finish();
  if (!raster.header_records.empty())
    RestoreHeaderRecords(driver, written, raster.header_records, out);
  target.Commit();
}

void RasterToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
                  FileKind in_kind, const std::string &out) {
  ByteInput input(driver, in);
  RasterInput raster = OpenRaster(input, in_kind, options.max_pixels);
  if (raster.tiff != nullptr) {
    int pages = raster.tiff->page_count();
    if (pages > 1)
      throw ToolError(in, ManyPagesProblem("TIFF", pages));
  }
  WriteRaster(driver, options, raster, out);
}

std::vector<PageOutcome> TiffPagesToCals(const Driver &driver, const ConvertOptions &options,
                                         const std::string &in, const std::string &out_stem,
                                         bool keep_existing, std::optional<int> planned) {
  ByteInput input(driver, in);
  RasterInput raster;
  auto tiff = std::make_unique<TiffReader>(input, options.max_pixels, TiffReader::PageByPage{});
  raster.tiff = tiff.get();
  raster.source = std::move(tiff);
  int pages = raster.tiff->page_count();
  return EachPageToCals(driver, in, pages, out_stem, keep_existing, planned,
                        [&](int number, const std::string &output) {
                          if (!raster.tiff->SelectPage(number))
                            throw PagesCutShort(in, UnreachablePages(number, pages));
                          TakeTiffPage(raster);
                          WriteRaster(driver, options, raster, output);
                        });
}

int TiffPageCount(const Driver &driver, const std::string &in) {
  ByteInput input(driver, in);
  TiffReader reader(input, 0, TiffReader::PageByPage{}); // no page is read
  return reader.page_count();
}

} // namespace calstool
