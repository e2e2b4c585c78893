// PDF pages to CALS: a page that draws one image becomes a CALS file, its
// Group 4 bytes copied where they can be, other images decoded and coded.
#pragma once

#include "commands/command_line.h"
#include "driver/driver.h"

#include <string>
#include <vector>

namespace calstool {

// A one-page PDF to one CALS file. Throws ToolError naming the input (and
// the page); nothing is written then.
void PdfToCals(const Driver &driver, const CommandLine &line, const std::string &in,
               const std::string &out);

// What became of one page of PdfPagesToCals.
struct PdfPageOutcome {
  int page = 0;        // counted from 1
  std::string output;  // the CALS file it was (or would have been) written to
  bool skipped = false; // output was there already and keep_existing held
  std::string error;   // the one-line failure, empty when it was written
};

// Every page of a PDF to its own CALS file, out_stem + "-001.cal",
// "-002.cal" and so on (three digits at least, more when the PDF has over
// 999 pages). A page that fails does not stop the others. Throws ToolError
// about in when the PDF as a whole cannot be read.
std::vector<PdfPageOutcome> PdfPagesToCals(const Driver &driver, const CommandLine &line,
                                           const std::string &in, const std::string &out_stem,
                                           bool keep_existing);

} // namespace calstool
