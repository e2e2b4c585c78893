// What the check of one file found, and of a whole run: what the lines,
// the JSON and the report page show.
#pragma once

#include "raster/layout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace calstool {

// Unsupported: a CALS raster of another type than 1, which is not read.
// NotCals: a file that a walk by content passed over.
enum class Verdict { Ok, Warning, Damaged, Unsupported, NotCals };

// "ok", "warning", "damaged", "unsupported", "not-cals".
inline const char *VerdictName(Verdict verdict) {
  switch (verdict) {
  case Verdict::Ok: return "ok";
  case Verdict::Warning: return "warning";
  case Verdict::Damaged: return "damaged";
  case Verdict::Unsupported: return "unsupported";
  case Verdict::NotCals: return "not-cals";
  }
  return "damaged";
}

// One reason why a file is not ok: its code from archive/finding_codes.h
// and its words, printable.
struct Finding {
  std::string code;
  std::string text;
};

struct CheckResult {
  std::string file; // the name as the run shows it
  std::string path; // the name it is opened by, as found (file is it made printable)
  Verdict verdict = Verdict::Damaged;
  std::vector<Finding> reasons; // why it is not ok, one each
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
  std::optional<int> rtype;           // the rtype record's number
  bool pronom_signature = false;      // the header begins "srcdocid:"
  bool cals = false;                  // its header is a CALS header
  // The whole file's checksum in lower-case hex, when one was asked for and
  // the file could be read to its end.
  std::string checksum;
};

struct CheckSummary {
  uint64_t files = 0;
  uint64_t ok = 0;
  uint64_t warnings = 0;
  uint64_t damaged = 0;
  uint64_t unsupported = 0;
  uint64_t not_cals = 0; // passed over by a walk by content
  // How many files each code was found in, a file counted once for each
  // of its codes.
  std::map<std::string, uint64_t> codes;
  std::string checksum_kind = "sha256"; // of every result's checksum
  uint64_t bytes = 0; // of every file checked
  double seconds = 0;
  bool interrupted = false; // stopped before every file was checked
};

} // namespace calstool
