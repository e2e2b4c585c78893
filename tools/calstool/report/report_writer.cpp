#include "report/report_writer.h"

#include "driver/tool_error.h"

namespace calstool {

ReportWriter::ReportWriter(std::string dir) : dir_(std::move(dir)) {
  throw ToolError(dir_, "the report is not built yet");
}

std::string ReportWriter::WriteThumbnail(const Driver &, std::size_t, const CheckResult &) {
  return std::string();
}

void ReportWriter::Finish(const std::vector<CheckResult> &, const std::vector<std::string> &,
                          const CheckSummary &) {}

} // namespace calstool
