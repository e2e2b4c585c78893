#include "formats/tiff_header_records.h"

#include "cals/header_reader.h"
#include "cals/record_text.h"

#include <optional>

namespace calstool {

namespace {

constexpr std::string_view kFirstLine = "CALS header records";
constexpr std::size_t kRecordCount = kHeaderBytes / kRecordBytes;

} // namespace

std::string TiffDescriptionOfRecords(const std::vector<std::string> &records) {
  if (records.size() != kRecordCount)
    return std::string();
  std::string description(kFirstLine);
  for (const std::string &record : records) {
    if (record.size() != kRecordBytes)
      return std::string();
    description += '\n';
    description += RecordText(record);
  }
  return description;
}

// Lines are split at '\n' only: RecordText writes every other control
// byte as %HH, so a line holds no '\r' and no '\n' of its own.
std::vector<std::string> RecordsOfTiffDescription(std::string_view description) {
  if (description.substr(0, kFirstLine.size()) != kFirstLine)
    return {};
  std::string_view rest = description.substr(kFirstLine.size());
  std::vector<std::string> records;
  while (!rest.empty()) {
    if (rest.front() != '\n' || records.size() == kRecordCount)
      return {};
    rest.remove_prefix(1);
    std::size_t end = rest.find('\n');
    std::optional<std::string> record = RecordFromText(rest.substr(0, end));
    if (!record)
      return {};
    records.push_back(std::move(*record));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  if (records.size() != kRecordCount)
    return {};
  return records;
}

} // namespace calstool
