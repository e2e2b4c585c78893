/*
 * Builds one TIFF with a page for each CALS input, in the order given. A single writer spans the
 * whole loop, and each input passes through its own reader into a begun and ended page. Coded
 * bytes are copied as they are unless the page is mirrored, when its rows are recoded.
 */
#include "conversions/tiff_conversions.h"

#include "conversions/conversions.h"

#include "cals/page_reading.h"
#include "conversions/coded_copy.h"
#include "formats/coded_tiff_writer.h"
#include "formats/tiff_header_records.h"
#include "io/output_file.h"

namespace calstool {

namespace {

// A mirrored page's rows mirrored back and coded again, stored with the
// page's turn alone.
void WriteMirroredPage(CalsReader &reader, const PageAttributes &page, uint64_t max_pixels,
                       const std::string &description, CodedTiffWriter &writer,
                       const std::string &out) {
  writer.BeginPage(UnmirroredPage(page), description);
  RecodeUnmirrored(
      reader, page, max_pixels,
      [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); }, out);
}

} // namespace

void CalsToTiff(const Driver &driver, const ConvertOptions &options,
                const std::vector<std::string> &inputs, const std::string &out) {
  // Refuses an output it cannot write before any work.
  OutputTarget target(driver, out, options.links_at_outputs);
  // The page count is told up front, so the loop must begin and end exactly one page per input.
  CodedTiffWriter writer(target.OpenBytes(), static_cast<int>(inputs.size()), out);
  for (const std::string &in : inputs) {
    CalsReader reader(driver, in);
    PageReading reading = ReadPageToConvert(driver, reader, options.page);
    // A copy, so a density given in the options replaces the input's own: 300 becomes 300/1.
    PageAttributes page = reading.attributes;
    if (options.dpi)
      page.resolution = Resolution{*options.dpi, 1};
    std::vector<std::string> records;
    for (const HeaderRecord &record : reading.header.records)
      records.push_back(record.bytes);
    std::string description = TiffDescriptionOfRecords(records);
    if (page.layout.mirrored) {
      WriteMirroredPage(reader, page, options.max_pixels, description, writer, out);
    } else {
      writer.BeginPage(page, description);
      CopyCoded(reader,
                [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); });
    }
    writer.EndPage();
  }
  writer.Finish();
  // Reached only after the last input, so a failure in any of them throws before the commit.
  target.Commit();
}

} // namespace calstool
