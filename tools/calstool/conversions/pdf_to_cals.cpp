#include "conversions/pdf_to_cals.h"

#include "cals/cals_writer.h"
#include "codec/g4_encoder.h"
#include "conversions/header_records_restore.h"
#include "conversions/page_outputs.h"
#include "driver/tool_error.h"
#include "formats/pdf_document.h"
#include "formats/pdf_errors.h"
#include "formats/pdf_image_rows.h"
#include "formats/pdf_page_image.h"
#include "formats/xmp_records_reader.h"
#include "io/output_file.h"
#include "raster/rotation.h"
#include "raster/row_copy.h"
#include "raster/stored_rows.h"

#include <cmath>

namespace calstool {

namespace {

constexpr int32_t kDefaultDpi = 300;

// The density of a CALS header: --dpi, else the image's own from its size
// on the page (the mean of its two sides'), else the default.
int32_t DensityOf(const PdfPageImage &placed, const ConvertOptions &options) {
  if (options.dpi)
    return *options.dpi;
  double mean = (placed.row_dpi + placed.column_dpi) / 2;
  if (!std::isfinite(mean) || mean < 0.5 || mean >= 9999.5)
    return kDefaultDpi;
  return static_cast<int32_t>(std::lround(mean));
}

// Codes the image's rows with their mirror undone, turned counter-clockwise
// by turn. A turn needs the rows in another order than the decoder gives
// them: they are kept first (in memory or a scratch file) and read back
// turned.
void EncodeRows(PdfImageRows &image, bool mirrored, int turn, G4Encoder &encoder) {
  std::vector<uint8_t> unmirrored(RowBytes(image.width()));
  auto unmirror = [&](const uint8_t *row, const PdfImageRows::RowSink &next) {
    if (!mirrored)
      return next(row);
    MirrorRow(row, unmirrored.data(), image.width());
    next(unmirrored.data());
  };
  if (turn == 0) {
    image.ReadRows([&](const uint8_t *row) {
      unmirror(row, [&encoder](const uint8_t *stored) { encoder.WriteRow(stored); });
    });
    return;
  }
  StoredRows kept(image.width(), image.height(), kTurnBudget / 2);
  image.ReadRows([&](const uint8_t *row) {
    unmirror(row, [&kept](const uint8_t *stored) { kept.Keep(stored); });
  });
  TurnedSource turned(kept, turn);
  CopyRows(turned, [&encoder](const uint8_t *row) { encoder.WriteRow(row); });
}

// The page's image as a CALS file. Shown upright, the image is its stored
// rows mirrored (when the layout says so) and then turned: the mirrored
// rows stored with that turn show the same, and --rotate asks for them
// turned further so that the header's rotation is the one given. records,
// when there are any, are the header records the page had as a CALS file.
void WritePage(const Driver &driver, const ConvertOptions &options, PdfDocument &document,
               int number, const std::vector<std::string> &records, const std::string &out) {
  PdfPageImage placed = FindPageImage(document.page(number), options.pdf_content, document.name());
  PdfImageRows image(placed.image, options.max_pixels, document.name());
  int rotation = options.rotate.value_or(placed.layout.turn);
  int turn = (placed.layout.turn - rotation + 360) % 360;
  bool quarter = turn == 90 || turn == 270;

  PageAttributes page;
  page.width = quarter ? image.height() : image.width();
  page.height = quarter ? image.width() : image.height();
  page.rotation = rotation;
  page.layout = Layout{false, rotation};
  page.resolution = Resolution{DensityOf(placed, options), 1};

  OutputTarget target(driver, out, options.links_at_outputs);
  const std::string &written = target.BeginWrite();
  CalsWriter writer(driver, written, page, out);
  if (image.coded_as_cals() && !placed.layout.mirrored && turn == 0) {
    const Buffer &coded = image.CheckedCodedBytes();
    writer.Write(coded.getBuffer(), coded.getSize());
  } else {
    G4Encoder encoder(
        page.width, page.height,
        [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); }, out);
    EncodeRows(image, placed.layout.mirrored, turn, encoder);
    encoder.Finish();
  }
  writer.Finish();
  if (!records.empty())
    RestoreHeaderRecords(driver, written, records, out);
  target.Commit();
}

// The header records of page number, from what the document's metadata
// holds for every page, or none.
const std::vector<std::string> &RecordsOfPage(const std::vector<std::vector<std::string>> &pages,
                                              int number) {
  static const std::vector<std::string> kNone;
  return pages.empty() ? kNone : pages.at(static_cast<std::size_t>(number - 1));
}

// WritePage, a failure about the PDF naming the page; libqpdf's own
// exceptions (from objects it reads only now) become such failures too.
void WriteNamedPage(const Driver &driver, const ConvertOptions &options, PdfDocument &document,
                    int number, const std::vector<std::string> &records, const std::string &out) {
  auto named = [number](const ToolError &failure) {
    return ToolError(failure.subject(), "page " + std::to_string(number) + ": " + failure.problem(),
                     failure.code());
  };
  try {
    try {
      WritePage(driver, options, document, number, records, out);
    } catch (const ToolError &) {
      throw;
    } catch (...) {
      ThrowAsPdfError(document.name());
    }
  } catch (const ToolError &failure) {
    if (failure.subject() != document.name())
      throw;
    throw named(failure);
  }
}

} // namespace

void PdfToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
               const std::string &out) {
  PdfDocument document(driver, in);
  if (document.page_count() != 1)
    throw ToolError(in, ManyPagesProblem("PDF", document.page_count()));
  WriteNamedPage(driver, options, document, 1,
                 RecordsOfPage(RecordsOfPages(document.pdf(), 1), 1), out);
}

std::vector<PageOutcome> PdfPagesToCals(const Driver &driver, const ConvertOptions &options,
                                        const std::string &in, const std::string &out_stem,
                                        bool keep_existing, std::optional<int> planned) {
  PdfDocument document(driver, in);
  const std::vector<std::vector<std::string>> records =
      RecordsOfPages(document.pdf(), document.page_count());
  return EachPageToCals(driver, in, document.page_count(), out_stem, keep_existing, planned,
                        [&](int number, const std::string &output) {
                          WriteNamedPage(driver, options, document, number,
                                         RecordsOfPage(records, number), output);
                        });
}

int PdfPageCount(const Driver &driver, const std::string &in) {
  return PdfDocument(driver, in).page_count();
}

} // namespace calstool
