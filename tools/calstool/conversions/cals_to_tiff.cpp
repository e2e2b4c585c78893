#include "conversions/conversions.h"

#include "codec/g4_decoder.h"
#include "codec/g4_encoder.h"
#include "cals/page_reading.h"
#include "conversions/coded_copy.h"
#include "formats/coded_tiff_writer.h"
#include "formats/tiff_header_records.h"
#include "io/output_file.h"
#include "raster/mirrored_source.h"
#include "raster/pixel_limit.h"
#include "raster/row_copy.h"

namespace calstool {

namespace {

// A mirrored page's rows mirrored back and coded again, stored with the
// page's turn alone: shown upright the page is its stored rows mirrored
// and then turned, so the mirrored rows with that turn show the same, and
// a reader that honours only turns (as most do) shows it right.
void WriteMirroredPage(CalsReader &reader, const PageAttributes &page, uint64_t max_pixels,
                       const std::string &description, CodedTiffWriter &writer,
                       const std::string &out) {
  CheckPixelLimit(page.width, page.height, max_pixels, reader.name());
  CodedInput input{
      [&reader](uint8_t *bytes, std::size_t size) { return reader.Read(bytes, size); }};
  G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
  MirroredSource unmirrored(decoder);
  PageAttributes stored = page;
  stored.rotation = page.layout.turn;
  stored.layout = Layout{false, page.layout.turn};
  writer.BeginPage(stored, description);
  G4Encoder encoder(page.width, page.height,
                    [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); },
                    out);
  CopyRows(unmirrored, [&encoder](const uint8_t *row) { encoder.WriteRow(row); });
  encoder.Finish();
}

} // namespace

void CalsToTiff(const Driver &driver, const ConvertOptions &options,
                const std::vector<std::string> &inputs, const std::string &out) {
  // Refuses an output it cannot write before any work.
  OutputTarget target(driver, out, options.links_at_outputs);
  CodedTiffWriter writer(target.OpenBytes(), static_cast<int>(inputs.size()), out);
  for (const std::string &in : inputs) {
    CalsReader reader(driver, in);
    PageReading reading = ReadPageToConvert(driver, reader, options.page);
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
  target.Commit();
}

} // namespace calstool
