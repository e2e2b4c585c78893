/*
 * Inspects each named CALS file through the driver and prints the result as a block of text or one
 * JSON line. RunInfo takes the files in order, Inspect gathers a PageInfo for each, and PrintText
 * or JsonOf turns it into output without going back to the file. Inspection ends before printing
 * starts, so a file that fails it with ToolError puts nothing on out; it becomes a line on err,
 * and the loop goes on.
 */
#include "commands/info.h"

#include "cals/cals_reader.h"
#include "cals/identification.h"
#include "text/json_line.h"
#include "cals/page_reading.h"
#include "driver/tool_error.h"
#include "text/printable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace calstool {

namespace {

struct PageInfo {
  PageReading page;
  uint64_t coded_bytes = 0;
};

// Reads the page first, then drains the same reader to measure the coded data. A ToolError from
// either step passes to RunInfo.
PageInfo Inspect(const Driver &driver, const std::string &name,
                 std::optional<OrientationRule> rule) {
  CalsReader reader = OpenCalsReader(driver, name);
  PageInfo info;
  info.page = ReadPage(driver, reader, PageReadOptions{rule});
  std::vector<uint8_t> chunk(64 * 1024);
  // Read returns the bytes it delivered and 0 at the end. With full chunks, 150000 bytes count as
  // 65536 + 65536 + 18928.
  while (std::size_t got = reader.Read(chunk.data(), chunk.size()))
    info.coded_bytes += got;
  return info;
}

std::string CompressionName(int32_t compression) {
  return compression == 4 ? "CCITT Group 4" : "code " + std::to_string(compression);
}

// The rorient record's value as shown, or empty when there is none.
std::string OrientationRecord(const CalsHeader &header) {
  // A negative index means no such record, and must be tested before it indexes records.
  if (header.rorient_record < 0)
    return std::string();
  return Printable(header.records[header.rorient_record].value);
}

// A mirrored page turned 90 degrees with no record gives "mirrored, then turned 90 degrees (no
// rorient record)".
std::string LayoutWords(const PageReading &page) {
  const Layout &layout = page.layout.layout;
  std::string words = std::string(layout.mirrored ? "mirrored, then " : "") + "turned " +
                      std::to_string(layout.turn) + " degrees";
  if (page.header.rorient_record < 0)
    return words + " (no rorient record)";
  words += " (rorient \"" + OrientationRecord(page.header) + "\"";
  // A record can be present without having decided the layout, so the rule is named only when the
  // layout came from the header.
  if (page.layout.from_header)
    return words + ", " + RuleName(page.layout.rule) + " rule)";
  return words + ", which fits no rule)";
}

std::string RecordLine(const HeaderRecord &record) {
  // A record without a keyword is shown by its value alone, with no stray colon.
  if (record.keyword.empty())
    return record.value.empty() ? "(blank)" : Printable(record.value);
  return Printable(record.keyword) + ": " + Printable(record.value);
}

void PrintText(std::FILE *out, const std::string &name, const PageInfo &info) {
  const PageAttributes &page = info.page.attributes;
  const CalsHeader &header = info.page.header;
  std::string density = std::to_string(page.resolution.numerator) + " dpi" +
                        (header.density ? "" : " (default: the header has none)");
  std::fprintf(out,
               "%s\n"
               "  width:       %u pixels\n"
               "  height:      %u pixels\n"
               "  rotation:    %d degrees\n"
               "  layout:      %s\n"
               "  compression: %s\n"
               "  coded data:  %llu bytes\n"
               "  density:     %s\n"
               "  records:\n",
               Printable(name).c_str(), page.width, page.height, page.rotation,
               LayoutWords(info.page).c_str(), CompressionName(page.compression).c_str(),
               static_cast<unsigned long long>(info.coded_bytes), density.c_str());
  // Records are numbered from 0, the same index a finding gives below, so the two can be matched
  // by eye.
  for (std::size_t i = 0; i < header.records.size(); ++i)
    std::fprintf(out, "    %2zu  %s\n", i, RecordLine(header.records[i]).c_str());
  if (header.findings.empty()) {
    std::fputs("  findings:    none\n", out);
    return;
  }
  std::fputs("  findings:\n", out);
  for (const HeaderFinding &finding : header.findings) {
    // A negative record number marks a finding about the header as a whole.
    std::string where = finding.record < 0 ? std::string("header")
                                           : "record " + std::to_string(finding.record);
    std::fprintf(out, "    %s, %s: %s\n", LevelName(finding.level), where.c_str(),
                 finding.text.c_str());
  }
}

// An absent number becomes null, so its key stays in the object.
Json OptionalNumber(const std::optional<int> &number) {
  return number ? Json(*number) : Json(nullptr);
}

Json JsonOf(const std::string &name, const PageInfo &info) {
  const PageAttributes &page = info.page.attributes;
  const CalsHeader &header = info.page.header;
  const HeaderLayout &layout = info.page.layout;
  // A missing record is null here, which keeps it apart from a record whose value is empty.
  Json orientation = {
      {"record", header.rorient_record < 0 ? Json(nullptr) : Json(OrientationRecord(header))},
      {"pel_path", OptionalNumber(header.pel_path)},
      {"line_progression", OptionalNumber(header.line_progression)},
      {"rule", RuleName(layout.rule)},
      {"mirrored", layout.layout.mirrored},
      {"turn", layout.layout.turn},
      {"source", layout.from_header ? "header" : "rotation"},
  };
  // Started as arrays, so that a file with no records or findings gives [] and not null.
  Json records = Json::array();
  for (const HeaderRecord &record : header.records)
    records.push_back({{"keyword", Printable(record.keyword)}, {"value", Printable(record.value)}});
  Json findings = Json::array();
  for (const HeaderFinding &finding : header.findings)
    findings.push_back({{"code", finding.code},
                        {"level", LevelName(finding.level)},
                        {"record", finding.record < 0 ? Json(nullptr) : Json(finding.record)},
                        {"text", finding.text}});
  return {
      {"file", Printable(name)},
      {"puid", kCalsPuid},
      {"format", kCalsFormatName},
      {"rtype", OptionalNumber(header.rtype)},
      {"pronom_signature", header.pronom_signature},
      {"width", page.width},
      {"height", page.height},
      {"rotation", page.rotation},
      {"compression", CompressionName(page.compression)},
      {"compression_code", page.compression},
      {"coded_bytes", info.coded_bytes},
      {"density", page.resolution.numerator},
      {"density_source", header.density ? "header" : "default"},
      {"orientation", orientation},
      {"records", records},
      {"findings", findings},
  };
}

} // namespace

int RunInfo(const CommandLine &line, std::FILE *out, std::FILE *err) {
  const Driver &driver = Driver::Get();
  int status = 0;
  // Stays true until a file has been printed, so a failed first file leaves no blank line at the
  // top.
  bool first = true;
  for (const std::string &name : line.files) {
    try {
      PageInfo info = Inspect(driver, name, line.orientation_rule);
      if (line.json) {
        std::fprintf(out, "%s\n", JsonLine(JsonOf(name, info)).c_str());
      } else {
        if (!first)
          std::fputc('\n', out);
        PrintText(out, name, info);
      }
      first = false;
    } catch (const ToolError &failure) {
      // Flushed first, so that earlier results come before this failure when both streams go to
      // one place.
      std::fflush(out);
      std::fprintf(err, "calstool: %s\n", failure.what());
      // Later successes do not reset it: one failed file makes the whole run return 1.
      status = 1;
    }
  }
  return status;
}

} // namespace calstool
