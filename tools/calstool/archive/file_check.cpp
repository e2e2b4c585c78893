#include "archive/file_check.h"

#include "cals/cals_reader.h"
#include "codec/g4_decoder.h"
#include "commands/page_reading.h"
#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "io/names.h"
#include "text/printable.h"

#include <vector>

namespace calstool {

namespace {

constexpr int32_t kGroup4 = 4;
// How often the decoding looks for an interrupt, in rows.
constexpr uint32_t kRowsBetweenStops = 256;

// Zero bytes that take a file to the next multiple of the header's record
// size are the padding some writers add, not bytes that do not belong.
bool IsRecordPadding(uint64_t file_end, const CodedDataEnd &end) {
  return end.trailing_zero && end.trailing_bytes < kRecordBytes && file_end % kRecordBytes == 0;
}

// reason may hold a name: it is shown through Printable.
void Damage(CheckResult &result, const std::string &reason) {
  result.verdict = Verdict::Damaged;
  result.reasons.push_back(Printable(reason));
}

// Decodes every row of the page, then looks at what follows them. No
// pixels are made: a sink is given each row's changing elements.
void CheckCodedData(CalsReader &reader, CheckResult &result, const DecodedRowSink &rows) {
  CodedInput input{
      [&reader](uint8_t *bytes, std::size_t size) { return reader.Read(bytes, size); }};
  const uint32_t width = *result.width;
  const uint32_t height = *result.height;
  std::optional<G4Decoder> decoder;
  try {
    decoder.emplace(std::move(input), width, height, reader.name());
    for (uint32_t y = 0; y < height; ++y) {
      if (y % kRowsBetweenStops == 0)
        StopIfInterrupted(reader.name());
      decoder->SkipRow();
      if (rows)
        rows(decoder->changes());
    }
  } catch (const ToolError &failure) {
    if (StopRequested())
      throw;
    result.coded_bytes = decoder ? decoder->bytes_decoded() : 0;
    result.broken_row = decoder ? decoder->rows_read() : 0;
    Damage(result, WithCode(failure.problem(), failure.code()));
    return;
  }
  CodedDataEnd end = decoder->ReadToEnd();
  result.coded_bytes = end.coded_bytes;
  result.trailing_bytes = end.trailing_bytes;
  if (end.extra_rows > 0)
    Damage(result, "the coded data holds " + std::to_string(end.extra_rows) +
                       (end.extra_rows == 1 ? " row" : " rows") + " more than the header's " +
                       std::to_string(height));
  uint64_t file_end = kHeaderBytes + end.coded_bytes + end.trailing_bytes;
  if (end.trailing_bytes > 0 && !IsRecordPadding(file_end, end)) {
    if (result.verdict == Verdict::Ok)
      result.verdict = Verdict::Warning;
    result.reasons.push_back(std::to_string(end.trailing_bytes) +
                             " bytes follow the end of the coded data");
  }
}

} // namespace

CheckResult CheckFile(const Driver &driver, const std::string &name,
                      std::optional<OrientationRule> rule, const DecodedRowsWanted &rows_wanted) {
  CheckResult result;
  result.file = Printable(name);
  result.path = name;
  result.file_bytes = LocalFileSize(name).value_or(0);
  result.verdict = Verdict::Ok;
  try {
    CalsReader reader(driver, name);
    PageReading page = ReadPage(driver, reader, rule);
    // A size or rotation the driver misreads makes every row suspect: the
    // findings are the reasons, and no size is told or data decoded.
    if (MisreadingFinding(page.header) != nullptr) {
      result.verdict = Verdict::Damaged;
      for (const HeaderFinding &finding : page.header.findings)
        result.reasons.push_back(FindingReason(finding));
      return result;
    }
    result.width = page.attributes.width;
    result.height = page.attributes.height;
    result.layout = page.attributes.layout;
    result.density = page.attributes.resolution.numerator;
    result.density_default = !page.header.density.has_value();
    std::vector<std::string> findings;
    for (const HeaderFinding &finding : page.header.findings)
      findings.push_back(FindingReason(finding));
    if (page.attributes.compression != kGroup4)
      Damage(result, "the coded data is not Group 4 (compression code " +
                         std::to_string(page.attributes.compression) + ")");
    else
      CheckCodedData(reader, result,
                     rows_wanted ? rows_wanted(page.attributes) : DecodedRowSink());
    if (!findings.empty() && result.verdict == Verdict::Ok)
      result.verdict = Verdict::Warning;
    result.reasons.insert(result.reasons.end(), findings.begin(), findings.end());
  } catch (const ToolError &failure) {
    if (StopRequested())
      throw;
    Damage(result, WithCode(failure.problem(), failure.code()));
  }
  if (result.file_bytes == 0 && result.width)
    result.file_bytes = kHeaderBytes + result.coded_bytes + result.trailing_bytes;
  return result;
}

} // namespace calstool
