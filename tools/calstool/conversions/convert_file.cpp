#include "conversions/convert_file.h"

#include "archive/ordered_run.h"
#include "cals/cals_reader.h"
#include "cals/identification.h"
#include "commands/page_reading.h"
#include "conversions/cals_to_pdf.h"
#include "conversions/cals_to_thumbnail.h"
#include "conversions/conversions.h"
#include "conversions/pdf_to_cals.h"
#include "driver/tool_error.h"
#include "io/names.h"

namespace calstool {

namespace {

void FromCals(const Driver &driver, const CommandLine &line, const std::string &in,
              FileKind out_kind, const std::string &out) {
  CalsReader reader(driver, in);
  PageAttributes page = ReadPageToConvert(driver, reader, line.orientation_rule).attributes;
  if (line.dpi)
    page.resolution = Resolution{*line.dpi, 1};
  switch (out_kind) {
  case FileKind::Png:
    if (line.fit)
      CalsToThumbnail(driver, reader, page, *line.fit, line.max_pixels, out);
    else
      CalsToRaster(driver, reader, page, out_kind, line.max_pixels, WorkerCount(line.page_threads),
                   out);
    break;
  case FileKind::Pbm: CalsToRaster(driver, reader, page, out_kind, line.max_pixels, 1, out); break;
  case FileKind::Cals:
    if (page.layout.mirrored)
      MirroredCalsToCals(driver, reader, page, line.max_pixels, out);
    else
      CalsToCals(driver, reader, page, out);
    break;
  case FileKind::Tiff:
  case FileKind::Pdf:
  case FileKind::Unknown: break;
  }
}

FileKind KindOrRefuse(const std::string &name) {
  FileKind kind = KindOfName(name);
  if (kind == FileKind::Unknown) {
    std::string ending = EndingOf(name);
    throw UsageError("cannot tell the format of '" + name + "' from its ending" +
                     (ending.empty() ? std::string() : " '" + ending + "'") +
                     " (use .cal, .cals, .ct1, .tif, .tiff, .png, .pbm or .pdf)");
  }
  return kind;
}

} // namespace

void ConvertFile(const Driver &driver, const CommandLine &line,
                 const std::vector<std::string> &inputs, const std::string &out) {
  FileKind out_kind = KindOrRefuse(out);
  std::vector<FileKind> in_kinds;
  // An input is CALS by its content too, whatever its ending says.
  for (const std::string &in : inputs)
    in_kinds.push_back(KindOfName(in) != FileKind::Cals && HoldsCalsHeader(driver, in)
                           ? FileKind::Cals
                           : KindOrRefuse(in));
  FileKind in_kind = in_kinds.front();
  if (inputs.size() > 1 && out_kind != FileKind::Pdf && out_kind != FileKind::Tiff)
    throw UsageError("only a PDF or TIFF output takes several inputs; give one input for " +
                     std::string(KindLabel(out_kind)));
  if (in_kind != FileKind::Cals && out_kind != FileKind::Cals)
    throw UsageError(std::string("cannot convert ") + KindLabel(in_kind) + " to " +
                     KindLabel(out_kind) + ": one of IN and OUT must be a CALS file");
  if (line.rotate && in_kind == FileKind::Cals)
    throw UsageError("--rotate applies only when writing CALS from PNG, PBM, TIFF or PDF");
  if (line.orientation_rule && in_kind != FileKind::Cals)
    throw UsageError("--orientation-rule applies only when reading CALS");
  if (line.fit && (in_kind != FileKind::Cals || out_kind != FileKind::Png))
    throw UsageError("--fit applies only when converting CALS to PNG");
  if (!line.verify && out_kind != FileKind::Pdf)
    throw UsageError("--no-verify applies only when writing PDF");
  if (line.pdfa && out_kind != FileKind::Pdf)
    throw UsageError("--pdfa applies only when writing PDF");

  if (out_kind == FileKind::Pdf || (out_kind == FileKind::Tiff && inputs.size() > 1)) {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (in_kinds[i] != FileKind::Cals)
        throw UsageError(std::string("cannot convert ") + KindLabel(in_kinds[i]) + " to " +
                         KindLabel(out_kind) + ": every input of a " + KindLabel(out_kind) +
                         " of several pages must be a CALS file");
  }
  if (out_kind == FileKind::Pdf) {
    CalsToPdf(driver, line, inputs, out);
  } else if (out_kind == FileKind::Tiff && in_kind == FileKind::Cals) {
    CalsToTiff(driver, line, inputs, out);
  } else if (in_kind == FileKind::Pdf) {
    PdfToCals(driver, line, inputs.front(), out);
  } else if (in_kind == FileKind::Cals) {
    FromCals(driver, line, inputs.front(), out_kind, out);
  } else {
    RasterToCals(driver, line, inputs.front(), in_kind, out);
  }
}

} // namespace calstool
