/*
 * Writes one CALS page as a new CALS file, passing its coded bytes through undecoded, or decoding
 * and coding them again when the rows must be mirrored back.
 */
#include "conversions/conversions.h"

#include "cals/cals_writer.h"
#include "conversions/coded_copy.h"
#include "io/output_file.h"

namespace calstool {

void CalsToCals(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                const std::string &out, LinksAtOutputs links) {
  OutputTarget target(driver, out, links);
  CalsWriter writer(driver, target.BeginWrite(), page, out);
  CopyCoded(reader,
            [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); });
  writer.Finish();
  target.Commit();
}

void MirroredCalsToCals(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                        uint64_t max_pixels, const std::string &out, LinksAtOutputs links) {
  OutputTarget target(driver, out, links);
  // The header takes the unmirrored attributes, but the recoding below takes page itself, whose
  // layout still describes the rows the reader gives.
  CalsWriter writer(driver, target.BeginWrite(), UnmirroredPage(page), out);
  RecodeUnmirrored(
      reader, page, max_pixels,
      [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); }, out);
  writer.Finish();
  target.Commit();
}

} // namespace calstool
