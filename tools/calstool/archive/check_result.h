// What the check of one file found, and of a whole run: what the lines,
// the JSON and the report page show.
#pragma once

#include "raster/layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace calstool {

enum class Verdict { Ok, Warning, Damaged };

// "ok", "warning", "damaged".
inline const char *VerdictName(Verdict verdict) {
  switch (verdict) {
  case Verdict::Ok: return "ok";
  case Verdict::Warning: return "warning";
  case Verdict::Damaged: return "damaged";
  }
  return "damaged";
}

struct CheckResult {
  std::string file; // the name as the run shows it
  std::string path; // the name it is opened by, as found (file is it made printable)
  Verdict verdict = Verdict::Damaged;
  std::vector<std::string> reasons; // why it is not ok, one line each
  // What the driver and the header told; absent when the file could not
  // be opened as CALS.
  std::optional<uint32_t> width;  // of the stored raster
  std::optional<uint32_t> height; // rows, as the header gives them
  std::optional<Layout> layout;
  int density = 300;             // dots per inch
  bool density_default = true;   // no usable density record: 300 assumed
  uint64_t file_bytes = 0;       // the whole file
  uint64_t coded_bytes = 0;      // the coded data that was decoded
  uint64_t trailing_bytes = 0;   // after the end of the coded data
  std::optional<uint32_t> broken_row; // where the data breaks, from 0
};

struct CheckSummary {
  uint64_t files = 0;
  uint64_t ok = 0;
  uint64_t warnings = 0;
  uint64_t damaged = 0;
  uint64_t bytes = 0; // of every file checked
  double seconds = 0;
  bool interrupted = false; // stopped before every file was checked
};

} // namespace calstool
