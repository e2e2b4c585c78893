/*
 * Adds up what one page's content costs, in bytes and in tokens, and throws as soon as either
 * total passes its bound. The totals are never reset, so streams charged to the same meter share
 * them.
 */
#include "formats/pdf_content_budget.h"

#include "driver/tool_error.h"

namespace calstool {

namespace {

// Whole mebibytes are shortened: 268435456 gives "256 MiB", but 1000 gives "1000 bytes".
std::string SizeText(uint64_t bytes) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB"
                           : std::to_string(bytes) + " bytes";
}

} // namespace

PdfContentMeter::PdfContentMeter(const PdfContentBudget &budget, std::string subject)
    : budget_(budget), subject_(std::move(subject)) {}

void PdfContentMeter::ChargeBytes(uint64_t count) {
  bytes_ += count;
  // Reaching the bound exactly is still allowed.
  if (bytes_ > budget_.decoded_bytes)
    throw ToolError(subject_, "the page's content is too long to walk (over " +
                                  SizeText(budget_.decoded_bytes) +
                                  " decoded, its forms' included)");
}

void PdfContentMeter::ChargeToken() {
  if (++tokens_ > budget_.tokens)
    throw ToolError(subject_, "the page's content is too long to walk (over " +
                                  std::to_string(budget_.tokens) +
                                  " operators, operands and runs of white space)");
}

} // namespace calstool
