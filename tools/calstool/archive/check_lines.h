// How a check's results are written (by check, merge and the Python
// package's check): each file's JSON object and CSV row, and the summary,
// counted file by file.
#pragma once

#include "archive/check_result.h"
#include "text/json_line.h"

#include <cstddef>
#include <string>
#include <vector>

namespace calstool {

// The reasons' texts (or their codes), joined by "; ".
std::string JoinedReasons(const std::vector<Finding> &reasons, bool codes);

// A file's JSON object; its checksum under digest_name ("sha256" or
// "sha512").
Json CheckResultJson(const CheckResult &result, const std::string &digest_name);

// The CSV's header row, and a file's row under it (RFC 4180).
extern const std::vector<std::string> kCheckCsvColumns;
std::string CheckResultCsv(const CheckResult &result);

// result counted into summary: its verdict, bytes and codes.
void CountResult(CheckSummary &summary, const CheckResult &result);

// The summary as the JSON summary object's members, and as the text line
// (total: the files the run meant to check, for an interrupted one).
Json CheckSummaryJson(const CheckSummary &summary);
std::string CheckSummaryText(const CheckSummary &summary, std::size_t total);

} // namespace calstool
