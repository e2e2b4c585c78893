#include "conversions/pdf_to_cals.h"

#include "driver/tool_error.h"

namespace calstool {

void PdfToCals(const Driver &, const CommandLine &, const std::string &in, const std::string &) {
  throw ToolError(in, "reading PDF is not built yet");
}

std::vector<PdfPageOutcome> PdfPagesToCals(const Driver &, const CommandLine &,
                                           const std::string &in, const std::string &, bool) {
  throw ToolError(in, "reading PDF is not built yet");
}

} // namespace calstool
