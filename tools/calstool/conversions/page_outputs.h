// An input of several pages (a PDF, a TIFF) becomes one CALS file a page
// in a many-file run: STEM-001.cal, STEM-002.cal and on. A single convert
// writes one file, so it refuses such an input with the hint below.
#pragma once

#include "driver/driver.h"
#include "driver/tool_error.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace calstool {

// STEM-NNN.cal for page number of count: three digits at least, more when
// there are over 999 pages.
std::string PageOutputName(const std::string &stem, int number, int count);

// The stem and page number of a name that PageOutputName could have made;
// nothing for any other name.
struct PageName {
  std::string stem;
  int number = 0;
};
std::optional<PageName> PageOfOutputName(const std::string &name);

// Whether name, read as page, is the name of that page of a document of
// count pages (its number among them, written with the digits they take).
bool NamesPageOf(const PageName &page, const std::string &name, int count);

// "the PDF has 3 pages; give --to cal --out-dir DIR to write a CALS file
// for each", kind being "PDF" or "TIFF".
std::string ManyPagesProblem(const char *kind, int count);

// What became of one page.
struct PageOutcome {
  int page = 0;         // counted from 1
  std::string output;   // the CALS file it was (or would have been) written to
  bool skipped = false; // output was there already and keep_existing held
  std::string error;    // the one-line failure, empty when it was written
};

// Thrown by a page's writing when neither that page nor any after it can
// be reached (a TIFF's chain of directories broken there): its line is the
// document's last.
class PagesCutShort : public ToolError {
public:
  using ToolError::ToolError;
};

// Writes the pages 1 to count of input in with write_page(number, output),
// each to PageOutputName(stem, number, count). A page that fails does not
// stop the others, unless it throws PagesCutShort; an interrupt stops them
// at the page it came in, with the ToolError it threw. With keep_existing,
// a page whose output is there already is skipped. planned, when given, is
// the count the run planned the names by: a document that has another
// count now (it changed since) fails as a whole, before any page is
// written.
std::vector<PageOutcome>
EachPageToCals(const Driver &driver, const std::string &in, int count, const std::string &stem,
               bool keep_existing, std::optional<int> planned,
               const std::function<void(int number, const std::string &output)> &write_page);

} // namespace calstool
