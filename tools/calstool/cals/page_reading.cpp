/*
 * Completes the driver's attributes with what the header's own text says. The layout step adds its
 * findings to the header's list, so the sort has to come after it. The stricter entry point does
 * the same reading, then turns a misreading into an exception.
 */
#include "cals/page_reading.h"

#include "driver/tool_error.h"

#include <algorithm>

namespace calstool {

PageReading ReadPage(const Driver &driver, const CalsReader &reader,
                     const PageReadOptions &options) {
  PageReading page;
  page.attributes = reader.attributes();
  page.header = ReadCalsHeader(driver, reader.name());
  page.layout = LayoutOfHeader(page.header, page.attributes.rotation,
                                options.orientation_rule, page.header.findings);
  // In record order, the findings about the header as a whole last.
  std::stable_sort(page.header.findings.begin(), page.header.findings.end(),
                   [](const HeaderFinding &a, const HeaderFinding &b) {
                     // As unsigned, a negative record such as -1 becomes the largest value and
                     // sorts last; equal records keep the order they were found in.
                     return static_cast<unsigned>(a.record) < static_cast<unsigned>(b.record);
                   });
  page.attributes.layout = page.layout.layout;
  page.attributes.resolution = Resolution{page.header.density.value_or(kDefaultDensity), 1};
  return page;
}

PageReading ReadPageToConvert(const Driver &driver, const CalsReader &reader,
                              const PageReadOptions &options) {
  PageReading page = ReadPage(driver, reader, options);
  if (const HeaderFinding *finding = MisreadingFinding(page.header))
    throw ToolError(reader.name(), FindingReason(*finding));
  return page;
}

} // namespace calstool
