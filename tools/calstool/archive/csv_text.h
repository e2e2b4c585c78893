// RFC 4180 CSV: fields quoted where they must be, records ended by CRLF,
// so that spreadsheets and Python's csv module read the check's table.
#pragma once

#include <string>
#include <vector>

namespace calstool {

// fields as one record, CRLF included. A field holding a comma, a quote,
// CR or LF is quoted, its quotes doubled.
std::string CsvRecord(const std::vector<std::string> &fields);

} // namespace calstool
