#include "conversions/cals_to_pdf.h"

#include "driver/tool_error.h"

namespace calstool {

void CalsToPdf(const Driver &, const CommandLine &, const std::vector<std::string> &,
               const std::string &out) {
  throw ToolError(out, "writing PDF is not built yet");
}

} // namespace calstool
