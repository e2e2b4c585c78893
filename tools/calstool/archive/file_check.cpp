#include "archive/file_check.h"

#include "archive/deferred_digest.h"
#include "cals/cals_reader.h"
#include "cals/identification.h"
#include "codec/g4_decoder.h"
#include "cals/page_reading.h"
#include "driver/tool_error.h"
#include "io/byte_input.h"
#include "io/interrupts.h"
#include "io/names.h"
#include "ruzivoz/errors.h"
#include "text/printable.h"

#include <climits>
#include <string_view>
#include <vector>

namespace calstool {

namespace {

constexpr int32_t kGroup4 = 4;
// How often the decoding looks for an interrupt, in rows.
constexpr uint32_t kRowsBetweenStops = 256;
// A decode that fails within this many bytes of the end of the data it was
// given ran out of data: the file is cut short.
constexpr uint64_t kBytesNearTheEnd = 8;
constexpr std::size_t kChunkBytes = 64 * 1024;

// Zero bytes that take a file to the next multiple of the header's record
// size are the padding some writers add, not bytes that do not belong.
bool IsRecordPadding(uint64_t file_end, const CodedDataEnd &end) {
  return end.trailing_zero && end.trailing_bytes < kRecordBytes && file_end % kRecordBytes == 0;
}

// reason may hold a name: it is shown through Printable.
void Damage(CheckResult &result, const char *code, const std::string &reason) {
  result.verdict = Verdict::Damaged;
  result.reasons.push_back(Finding{code, Printable(reason)});
}

// The coded bytes as the driver hands them out, each added to the checksum
// as it passes, counted, and the end of the data noted.
class CountedData {
public:
  CountedData(CalsReader &reader, DeferredDigest *digest) : reader_(reader), digest_(digest) {}

  std::size_t Read(uint8_t *bytes, std::size_t size) {
    std::size_t got = reader_.Read(bytes, size);
    if (digest_ != nullptr)
      digest_->Add(bytes, got);
    delivered_ += got;
    at_end_ |= got == 0 && size > 0;
    return got;
  }
  // Reads what the decode left, for the checksum. Throws ToolError.
  void ReadToTheEnd() {
    std::vector<uint8_t> chunk(kChunkBytes);
    while (!at_end_)
      Read(chunk.data(), chunk.size());
  }
  bool at_end() const { return at_end_; }
  uint64_t delivered() const { return delivered_; }

private:
  CalsReader &reader_;
  DeferredDigest *digest_;
  uint64_t delivered_ = 0;
  bool at_end_ = false;
};

// Decodes every row of the page, then looks at what follows them. No
// pixels are made: a sink is given each row's changing elements.
void CheckCodedData(CountedData &data, const std::string &name, CheckResult &result,
                    const DecodedRowSink &rows) {
  CodedInput input{[&data](uint8_t *bytes, std::size_t size) { return data.Read(bytes, size); }};
  const uint32_t width = *result.width;
  const uint32_t height = *result.height;
  std::optional<G4Decoder> decoder;
  try {
    decoder.emplace(std::move(input), width, height, name);
    for (uint32_t y = 0; y < height; ++y) {
      if (y % kRowsBetweenStops == 0)
        StopIfInterrupted(name);
      decoder->SkipRow();
      if (rows)
        rows(decoder->changes());
    }
  } catch (const ToolError &failure) {
    if (StopRequested())
      throw;
    result.coded_bytes = decoder ? decoder->bytes_decoded() : 0;
    result.broken_row = decoder ? decoder->rows_read() : 0;
    const char *code = !decoder ? "data.missing"
                       : data.at_end() && result.coded_bytes + kBytesNearTheEnd >= data.delivered()
                           ? "data.cut-short"
                           : "data.invalid-code";
    Damage(result, code, WithCode(failure.problem(), failure.code()));
    return;
  }
  CodedDataEnd end = decoder->ReadToEnd();
  result.coded_bytes = end.coded_bytes;
  result.trailing_bytes = end.trailing_bytes;
  if (end.extra_rows > 0)
    Damage(result, "data.extra-rows",
           "the coded data holds " + std::to_string(end.extra_rows) +
               (end.extra_rows == 1 ? " row" : " rows") + " more than the header's " +
               std::to_string(height));
  uint64_t file_end = kHeaderBytes + end.coded_bytes + end.trailing_bytes;
  if (end.trailing_bytes > 0 && !IsRecordPadding(file_end, end)) {
    if (result.verdict == Verdict::Ok)
      result.verdict = Verdict::Warning;
    result.reasons.push_back(Finding{"data.trailing-bytes",
                                     std::to_string(end.trailing_bytes) +
                                         " bytes follow the end of the coded data"});
  }
}

// The code of a failure to open name as CALS: the driver's refusal of a
// header that looks like CALS is damage to the header.
const char *OpenFailureCode(const ToolError &failure, const std::string &name, bool looks_cals) {
  if (LocalFileSize(name).value_or(0) > static_cast<uint64_t>(INT32_MAX))
    return "file.too-large";
  if (failure.code() != ERR_BAD_FILE)
    return "file.unreadable";
  return looks_cals ? "header.invalid" : "file.not-cals";
}

// Why the driver did not open name. A header that looks like CALS but
// does not begin as the driver needs (srcdocid, or its transposed
// scrdocid) is told so; for one that does, the errors a strict reader
// finds in it say why.
void AddRefusal(const ToolError &failure, const std::string &name, std::string_view head,
                const CalsHeader &header, CheckResult &result) {
  const char *code = OpenFailureCode(failure, name, result.cals);
  if (std::string_view(code) != "header.invalid") {
    Damage(result, code, WithCode(failure.problem(), failure.code()));
    return;
  }
  if (head.substr(0, 9) != "srcdocid:" && head.substr(0, 9) != "scrdocid:") {
    Damage(result, code,
           "the header does not begin with its srcdocid record, which the driver needs to take "
           "the file for CALS");
    return;
  }
  Damage(result, code, WithCode(failure.problem(), failure.code()));
  for (const HeaderFinding &finding : header.findings)
    if (finding.level == HeaderFinding::Level::Error)
      result.reasons.push_back(Finding{finding.code, FindingReason(finding)});
}

// Opens the page through the driver, reads what its header says and
// decodes its data, all into result. Returns whether the coded data was
// read to its end (and so into the checksum). Throws ToolError about name
// for a file the driver does not open.
bool CheckPage(const Driver &driver, const std::string &name, const CheckOptions &options,
               DeferredDigest *digest, CheckResult &result) {
  CalsReader reader(driver, name);
  PageReading page = ReadPage(driver, reader, options.page);
  // A size or rotation the driver misreads makes every row suspect: the
  // findings are the reasons, and no size is told or data decoded.
  if (MisreadingFinding(page.header) != nullptr) {
    result.verdict = Verdict::Damaged;
    for (const HeaderFinding &finding : page.header.findings)
      result.reasons.push_back(Finding{finding.code, FindingReason(finding)});
    return false;
  }
  result.width = page.attributes.width;
  result.height = page.attributes.height;
  result.layout = page.attributes.layout;
  result.density = page.attributes.resolution.numerator;
  result.density_default = !page.header.density.has_value();
  std::vector<Finding> findings;
  for (const HeaderFinding &finding : page.header.findings)
    findings.push_back(Finding{finding.code, FindingReason(finding)});
  bool data_read = false;
  if (page.attributes.compression != kGroup4) {
    Damage(result, "data.not-group4",
           "the coded data is not Group 4 (compression code " +
               std::to_string(page.attributes.compression) + ")");
  } else {
    CountedData data(reader, digest);
    CheckCodedData(data, name, result,
                   options.rows_wanted ? options.rows_wanted(page.attributes) : DecodedRowSink());
    if (digest != nullptr)
      data.ReadToTheEnd();
    data_read = true;
  }
  if (!findings.empty() && result.verdict == Verdict::Ok)
    result.verdict = Verdict::Warning;
  result.reasons.insert(result.reasons.end(), findings.begin(), findings.end());
  return data_read;
}

// Adds the rest of input to digest. Throws ToolError.
void DigestTheRest(ByteInput &input, DeferredDigest &digest) {
  std::vector<uint8_t> chunk(kChunkBytes);
  while (std::size_t got = input.Read(chunk.data(), chunk.size()))
    digest.Add(chunk.data(), got);
}

} // namespace

CheckResult CheckFile(const Driver &driver, const std::string &name, const CheckOptions &options) {
  CheckResult result;
  result.file = Printable(name);
  result.path = name;
  result.file_bytes = LocalFileSize(name).value_or(0);
  result.verdict = Verdict::Ok;
  std::optional<DeferredDigest> digest;
  if (options.digest)
    digest.emplace(*options.digest, options.digest_loading);
  bool data_read = false;
  bool digested = false; // every byte of the file went into the digest
  try {
    // The header once more as plain bytes: what identifies the file, and
    // the start of its checksum.
    ByteInput input(driver, name);
    std::string head(kHeaderBytes, '\0');
    head.resize(input.Read(head.data(), head.size()));
    if (digest)
      digest->Add(head.data(), head.size());
    CalsHeader header = ParseCalsHeader(head);
    result.cals = LooksLikeCals(head);
    result.rtype = header.rtype;
    result.pronom_signature = header.pronom_signature;
    if (options.by_content && !result.cals) {
      result.verdict = Verdict::NotCals;
      result.reasons.push_back(Finding{"content.not-cals", "not a CALS header"});
    } else if (header.rtype && *header.rtype != 1) {
      result.verdict = Verdict::Unsupported;
      result.reasons.push_back(Finding{"format.rtype-unsupported", UnsupportedTypeText(*header.rtype)});
    } else {
      try {
        data_read = CheckPage(driver, name, options, digest ? &*digest : nullptr, result);
      } catch (const ToolError &failure) {
        if (StopRequested())
          throw;
        AddRefusal(failure, name, head, header, result);
      }
    }
    // A file passed over is not read on: it has no checksum.
    if (digest && result.verdict != Verdict::NotCals) {
      if (!data_read)
        DigestTheRest(input, *digest);
      digested = true;
    }
  } catch (const ToolError &failure) {
    if (StopRequested())
      throw;
    if (result.reasons.empty())
      Damage(result, "file.unreadable", WithCode(failure.problem(), failure.code()));
  }
  // A digest that could not be started is no fault of the file's: its
  // ToolError ends the check, as a missing module does the run.
  if (digested)
    result.checksum = digest->Hex();
  if (result.file_bytes == 0 && result.width)
    result.file_bytes = kHeaderBytes + result.coded_bytes + result.trailing_bytes;
  return result;
}

} // namespace calstool
