#include "conversions/conversions.h"

#include "conversions/coded_copy.h"
#include "formats/coded_tiff_writer.h"
#include "io/output_file.h"

namespace calstool {

void CalsToTiff(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                const std::string &out) {
  OutputTarget target(driver, out);
  CodedTiffWriter writer(target.OpenBytes(), page, out);
  CopyCoded(reader,
            [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); });
  writer.Finish();
  target.Commit();
}

} // namespace calstool
