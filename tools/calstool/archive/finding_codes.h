// The stable identifiers of everything check and info find: one table of
// every code with the verdict it brings and what it means, for the JSON,
// the CSV, the report and `calstool help findings`. A code, once given,
// keeps its meaning, so that scripts and records can rely on it.
#pragma once

#include <string>
#include <vector>

namespace calstool {

struct FindingCode {
  const char *code;
  // What a file with it is at least: "warning", "error" (a strict reader
  // refuses the header; check counts it as a warning), "damaged",
  // "unsupported" or "not-cals".
  const char *level;
  const char *meaning;
};

// Every code, grouped by what it is about (the header, the coded data, the
// file, its identification, its fixity).
const std::vector<FindingCode> &FindingCodes();

// The table as `calstool help findings` prints it: one code a line, with
// its level and meaning.
std::string FindingCodesText();

} // namespace calstool
