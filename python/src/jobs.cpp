/*
 * Turns plain arguments from the Python binding into the core's structs and runs one core job for
 * each call. Saving wraps the packed rows as a row source and, when records are given, rebuilds
 * them as fixed-size header records first. Checking returns its result as one line of JSON, and
 * converting refuses an output that is also an input before it starts. No Python object is
 * touched, so callers may run these without the interpreter's lock.
 */
#include "jobs.h"

#include "archive/check_lines.h"
#include "archive/file_check.h"
#include "cals/header_reader.h"
#include "conversions/conversions.h"
#include "conversions/convert_file.h"
#include "packed_rows.h"
#include "text/printable.h"
#include "text/json_line.h"

#include <stdexcept>

namespace ruzivoz_python {

using namespace calstool;

namespace {

std::vector<std::string> RecordBytes(const std::vector<RecordPair> &records) {
  // The count must fill the header exactly: 15 records of 128 bytes make 1920, not 2048, and are
  // refused.
  if (records.size() * kRecordBytes != kHeaderBytes)
    throw std::invalid_argument("records: a header has " +
                                std::to_string(kHeaderBytes / kRecordBytes) + " records, not " +
                                std::to_string(records.size()));
  std::vector<std::string> bytes;
  for (const auto &[keyword, value] : records) {
    std::string record = keyword.empty() ? value : keyword + ": " + value;
    if (record.size() > kRecordBytes)
      throw std::invalid_argument("records: the record " + Printable(keyword) + " is longer than " +
                                  std::to_string(kRecordBytes) + " bytes");
    // Short records are padded with spaces to the full size, so "a: b" gets 124 of them. The
    // length check above ensures that resize never cuts text off.
    record.resize(kRecordBytes, ' ');
    bytes.push_back(std::move(record));
  }
  return bytes;
}

} // namespace

void SavePage(const Driver &driver, const uint8_t *rows, uint32_t width, uint32_t height,
              int dpi, int rotation, const std::optional<std::vector<RecordPair>> &records,
              const std::string &out) {
  PackedRows source(rows, width, height);
  RasterPage page(source);
  page.dots_per_inch = dpi;
  if (records)
    page.header_records = RecordBytes(*records);
  ConvertOptions options;
  options.rotate = rotation;
  RasterPageToCals(driver, options, page, out);
}

std::string CheckJson(const Driver &driver, const std::string &name, const PageReadOptions &page,
                      DigestKind digest) {
  CheckOptions options;
  options.page = page;
  options.digest = digest;
  return JsonLine(CheckResultJson(CheckFile(driver, name, options), DigestName(digest)));
}

void ConvertFiles(const Driver &driver, const ConvertOptions &options,
                  const std::vector<std::string> &inputs, const std::string &out) {
  RefuseOutputThatIsAnInput(inputs, out);
  ConvertFile(driver, options, inputs, out);
}

} // namespace ruzivoz_python
