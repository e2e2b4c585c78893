/*
 * Picks the conversion that handles a set of inputs and one output, and refuses combinations that
 * none can handle. ConvertFile settles the kind of each file, checks the options against those
 * kinds with a UsageError for a mismatch, and only then hands over to one conversion. FromCals
 * takes the cases of a single CALS input that becomes PNG, PBM or CALS again.
 * RefuseOutputThatIsAnInput stands apart: ConvertFile does not call it, so a caller that wants the
 * protection runs it first.
 */
#include "conversions/convert_file.h"

#include "archive/ordered_run.h"
#include "cals/cals_reader.h"
#include "cals/identification.h"
#include "cals/page_reading.h"
#include "conversions/cals_to_pdf.h"
#include "conversions/cals_to_thumbnail.h"
#include "conversions/conversions.h"
#include "driver/tool_error.h"
#include "io/file_identity.h"
#include "io/names.h"
#include "modules/pdf_module.h"
#include "modules/tiff_module.h"
#include "text/printable.h"

namespace calstool {

namespace {

void FromCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
              FileKind out_kind, const std::string &out) {
  CalsReader reader(driver, in);
  PageAttributes page = ReadPageToConvert(driver, reader, options.page).attributes;
  // Set before the switch, so whichever conversion is chosen gets the page with the density
  // already replaced.
  if (options.dpi)
    page.resolution = Resolution{*options.dpi, 1};
  switch (out_kind) {
  case FileKind::Png:
    if (options.fit)
      CalsToThumbnail(driver, reader, page, *options.fit, options.max_pixels, out,
                      options.links_at_outputs);
    else
      CalsToRaster(driver, reader, page, out_kind, options.max_pixels,
                   WorkerCount(options.page_threads), out, options.links_at_outputs);
    break;
  case FileKind::Pbm:
    CalsToRaster(driver, reader, page, out_kind, options.max_pixels, 1, out,
                 options.links_at_outputs);
    break;
  case FileKind::Cals:
    if (page.layout.mirrored)
      MirroredCalsToCals(driver, reader, page, options.max_pixels, out, options.links_at_outputs);
    else
      CalsToCals(driver, reader, page, out, options.links_at_outputs);
    break;
  // Not reached through ConvertFile: it sends PDF and TIFF outputs to other conversions, and
  // KindOrRefuse throws for an unknown kind.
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

void ConvertFile(const Driver &driver, const ConvertOptions &options,
                 const std::vector<std::string> &inputs, const std::string &out) {
  FileKind out_kind = KindOrRefuse(out);
  // Runs parallel to inputs. The content is looked at only when the ending does not already say
  // CALS, and it wins over the ending: a scan.tif that holds a CALS header counts as CALS, and so
  // does a file with no known ending, which KindOrRefuse would refuse.
  std::vector<FileKind> in_kinds;
  // An input is CALS by its content too, whatever its ending says.
  for (const std::string &in : inputs)
    in_kinds.push_back(KindOfName(in) != FileKind::Cals && HoldsCalsHeader(driver, in)
                           ? FileKind::Cals
                           : KindOrRefuse(in));
  // Needs at least one input. The checks that follow look at this first kind alone; the kinds of
  // further inputs are checked in the loop below them.
  FileKind in_kind = in_kinds.front();
  if (inputs.size() > 1 && out_kind != FileKind::Pdf && out_kind != FileKind::Tiff)
    throw UsageError("only a PDF or TIFF output takes several inputs; give one input for " +
                     std::string(KindLabel(out_kind)));
  if (in_kind != FileKind::Cals && out_kind != FileKind::Cals)
    throw UsageError(std::string("cannot convert ") + KindLabel(in_kind) + " to " +
                     KindLabel(out_kind) + ": one of IN and OUT must be a CALS file");
  if (options.rotate && in_kind == FileKind::Cals)
    throw UsageError("--rotate applies only when writing CALS from PNG, PBM, TIFF or PDF");
  if (options.page.orientation_rule && in_kind != FileKind::Cals)
    throw UsageError("--orientation-rule applies only when reading CALS");
  if (options.fit && (in_kind != FileKind::Cals || out_kind != FileKind::Png))
    throw UsageError("--fit applies only when converting CALS to PNG");
  // verify is on by default, so finding it off means the option was given.
  if (!options.verify && out_kind != FileKind::Pdf)
    throw UsageError("--no-verify applies only when writing PDF");
  if (options.pdfa && out_kind != FileKind::Pdf)
    throw UsageError("--pdfa applies only when writing PDF");

  // The first input is known to be CALS here, so this catches the later ones: a.cal and b.png to a
  // PDF pass the checks above and fail at the second input.
  if (out_kind == FileKind::Pdf || (out_kind == FileKind::Tiff && inputs.size() > 1)) {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (in_kinds[i] != FileKind::Cals)
        throw UsageError(std::string("cannot convert ") + KindLabel(in_kinds[i]) + " to " +
                         KindLabel(out_kind) + ": every input of a " + KindLabel(out_kind) +
                         " of several pages must be a CALS file");
  }
  // The order matters. Past the first two branches the output is PNG, PBM or CALS and there is a
  // single input, so front() is all of it; the last branch is left with PNG and PBM input.
  if (out_kind == FileKind::Pdf) {
    CalsToPdf(driver, options, inputs, out);
  } else if (out_kind == FileKind::Tiff && in_kind == FileKind::Cals) {
    TiffModule::Get().CalsToTiff(driver, options, inputs, out);
  } else if (in_kind == FileKind::Pdf) {
    PdfModule::Get().PdfToCals(driver, options, inputs.front(), out);
  } else if (in_kind == FileKind::Cals) {
    FromCals(driver, options, inputs.front(), out_kind, out);
  } else if (in_kind == FileKind::Tiff) {
    TiffModule::Get().TiffToCals(driver, options, inputs.front(), out);
  } else {
    RasterToCals(driver, options, inputs.front(), in_kind, out);
  }
}

void RefuseOutputThatIsAnInput(const std::vector<std::string> &inputs, const std::string &out) {
  std::optional<FileIdentity> output = IdentityOfName(out, LinkAtName::Followed);
  // Without this return, an input that has no identity either would compare equal to the empty
  // output and be refused as the same file.
  if (!output)
    return;
  for (const std::string &in : inputs)
    if (IdentityOfName(in, LinkAtName::Followed) == output)
      throw ToolError(out, "is the same file as the input " + Printable(in) +
                               ": an input is never written over");
}

} // namespace calstool
