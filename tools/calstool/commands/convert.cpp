#include "commands/convert.h"

#include "cals/cals_reader.h"
#include "commands/page_reading.h"
#include "conversions/conversions.h"
#include "driver/tool_error.h"
#include "io/names.h"
#include "io/wide_text.h"

#include <cstdint>

namespace calstool {

namespace {

// A mirrored page copied to CALS. The driver writes a turn only
// ("ppp,270"), so the coded bytes cannot stay: the page goes through a
// Group 4 TIFF under a mem: name, whose mirror the TIFF reader undoes on
// the pixels as for any mirrored TIFF input, and the TIFF is removed again.
// Failures are told about the CALS input.
void MirroredCalsToCals(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                        const CommandLine &line) {
  const std::string &in = line.files[0];
  std::string scratch = "mem:calstool-unmirrored-" +
                        std::to_string(reinterpret_cast<uintptr_t>(&reader)) + ".tif";
  struct Removal {
    const Driver &driver;
    WString name;
    ~Removal() { driver.streams().remove(name.c_str(), 0); }
  } removal{driver, WideFromUtf8(scratch, in)};
  CommandLine through = line;
  through.files = {scratch, line.files[1]};
  through.dpi = DotsPerInch(page.resolution);
  through.rotate.reset();
  try {
    CalsToTiff(driver, reader, page, scratch);
    RasterToCals(driver, through, FileKind::Tiff);
  } catch (const ToolError &failure) {
    if (failure.subject() != scratch)
      throw;
    throw ToolError(in, failure.problem(), failure.code());
  }
}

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
      MirroredCalsToCals(driver, reader, page, line);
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
