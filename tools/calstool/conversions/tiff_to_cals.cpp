#include "conversions/tiff_conversions.h"

#include "conversions/conversions.h"
#include "conversions/page_outputs.h"
#include "driver/tool_error.h"
#include "formats/tiff_file.h"
#include "io/byte_input.h"

#include <memory>

namespace calstool {

namespace {

// The page the reader has selected now as a CALS file out, with the header
// records a TIFF page brought from CALS keeps and, when it is stored as it
// lies, its coded bytes.
void WriteTiffPage(const Driver &driver, const ConvertOptions &options, TiffReader &tiff,
                   const std::string &out) {
  RasterPage page(tiff);
  page.rotation = tiff.rotation();
  page.dots_per_inch = tiff.dots_per_inch();
  page.header_records = tiff.header_records();
  if (tiff.coded_as_cals())
    page.coded_bytes = [&tiff](const ByteSink &sink) { tiff.CopyCodedBytes(sink); };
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

void TiffToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
                const std::string &out) {
  ByteInput input(driver, in);
  TiffReader tiff(input, options.max_pixels);
  int pages = tiff.page_count();
  if (pages > 1)
    throw ToolError(in, ManyPagesProblem("TIFF", pages));
  WriteTiffPage(driver, options, tiff, out);
}

std::vector<PageOutcome> TiffPagesToCals(const Driver &driver, const ConvertOptions &options,
                                         const std::string &in, const std::string &out_stem,
                                         bool keep_existing, std::optional<int> planned) {
  ByteInput input(driver, in);
  TiffReader tiff(input, options.max_pixels, TiffReader::PageByPage{});
  int pages = tiff.page_count();
  return EachPageToCals(driver, in, pages, out_stem, keep_existing, planned,
                        [&](int number, const std::string &output) {
                          if (!tiff.SelectPage(number))
                            throw PagesCutShort(in, UnreachablePages(number, pages));
                          WriteTiffPage(driver, options, tiff, output);
                        });
}

int TiffPageCount(const Driver &driver, const std::string &in) {
  ByteInput input(driver, in);
  TiffReader reader(input, 0, TiffReader::PageByPage{}); // no page is read
  return reader.page_count();
}

} // namespace calstool
