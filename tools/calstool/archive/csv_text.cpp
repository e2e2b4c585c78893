/*
 * Builds a CSV record by passing each field through CsvField and joining the results with commas:
 * a"b becomes "a""b", while a field without special characters stays bare.
 */
#include "archive/csv_text.h"

namespace calstool {

namespace {

std::string CsvField(const std::string &field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos)
    return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

} // namespace

std::string CsvRecord(const std::vector<std::string> &fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i)
    record += (i == 0 ? "" : ",") + CsvField(fields[i]);
  return record + "\r\n";
}

} // namespace calstool
