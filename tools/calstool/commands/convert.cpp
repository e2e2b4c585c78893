#include "commands/convert.h"

#include "cals/cals_reader.h"
#include "commands/page_reading.h"
#include "conversions/conversions.h"
#include "driver/tool_error.h"
#include "io/names.h"

namespace calstool {

namespace {

void FromCals(const Driver &driver, const CommandLine &line, FileKind out_kind) {
  const std::string &in = line.files[0];
  const std::string &out = line.files[1];
  CalsReader reader(driver, in);
  PageAttributes page = ReadPage(driver, reader, line.orientation_rule).attributes;
  if (line.dpi)
    page.resolution = Resolution{*line.dpi, 1};
  switch (out_kind) {
  case FileKind::Tiff: CalsToTiff(driver, reader, page, out); break;
  case FileKind::Png:
  case FileKind::Pbm: CalsToRaster(driver, reader, page, out_kind, line.max_pixels, out); break;
  case FileKind::Cals:
    if (page.layout.mirrored)
      MirroredCalsToCals(driver, reader, page, line.max_pixels, out);
    else
      CalsToCals(driver, reader, page, out);
    break;
  case FileKind::Unknown: break;
  }
}

FileKind KindOrRefuse(const std::string &name) {
  FileKind kind = KindOfName(name);
  if (kind == FileKind::Unknown) {
    std::string ending = EndingOf(name);
    throw UsageError("cannot tell the format of '" + name + "' from its ending" +
                     (ending.empty() ? std::string() : " '" + ending + "'") +
                     " (use .cal, .cals, .ct1, .tif, .tiff, .png or .pbm)");
  }
  return kind;
}

} // namespace

void RunConvert(const CommandLine &line) {
  FileKind in_kind = KindOrRefuse(line.files[0]);
  FileKind out_kind = KindOrRefuse(line.files[1]);
  if (in_kind != FileKind::Cals && out_kind != FileKind::Cals)
    throw UsageError(std::string("cannot convert ") + KindLabel(in_kind) + " to " +
                     KindLabel(out_kind) + ": one of IN and OUT must be a CALS file");
  if (line.rotate && in_kind == FileKind::Cals)
    throw UsageError("--rotate applies only when writing CALS from PNG, PBM or TIFF");
  if (line.orientation_rule && in_kind != FileKind::Cals)
    throw UsageError("--orientation-rule applies only when reading CALS");
  const Driver &driver = Driver::Get();
  if (in_kind == FileKind::Cals)
    FromCals(driver, line, out_kind);
  else
    RasterToCals(driver, line, in_kind);
}

} // namespace calstool
