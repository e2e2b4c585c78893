// What a CALS header holds beyond what the driver reports: its sixteen
// text records, the density record's value, the rorient record's two
// numbers, and what a strict reader would refuse in it or a careful one
// warn about. The driver stays the one source of width, height and pel
// path; this reads the same first 2048 bytes, read-only, through the
// driver's stream functions, so that every name the driver reaches (local
// paths, URLs, mem: names) is read the same way.
#pragma once

#include "driver/driver.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calstool {

// One 128-byte record as written, bytes unchanged: show them through
// Printable.
struct HeaderRecord {
  std::string keyword; // the text before the first ": ", or empty
  std::string value;   // the text after it, trailing spaces trimmed
  std::string bytes;   // the whole record (128 bytes, fewer at a short file's end)
};

struct HeaderFinding {
  enum class Level { Warning, Error };
  Level level = Level::Warning;
  int record = -1; // the record's index, 0 to 15; -1 for the header as a whole
  std::string text;
  // The driver reads the page's size or rotation otherwise than the record
  // reads as text: no page drawn from it can be trusted, so it is refused.
  bool misreads_page = false;
  // Its stable identifier in archive/finding_codes.h's table.
  const char *code = "";
};

const char *LevelName(HeaderFinding::Level level);

// "record 5: ..." for a warning, "error in record 5: ..." for what a strict
// reader refuses; "the header" stands for the record of a finding about
// the whole.
std::string FindingReason(const HeaderFinding &finding);

struct CalsHeader {
  std::vector<HeaderRecord> records; // in file order; 16 for a whole header
  // The density record's number when it is 1 to 9999.
  std::optional<int> density;
  // The last rorient record (the one the driver follows), or -1.
  int rorient_record = -1;
  std::optional<int> pel_path;         // its first number
  std::optional<int> line_progression; // its second
  // The last rtype record's number, when it has one: 1 for the Type 1
  // raster that the driver reads, 2 for the tiled Type 2.
  std::optional<int> rtype;
  // The header begins with "srcdocid:", the one signature that PRONOM
  // registers for CALS: tools that identify by it (DROID, Siegfried) know
  // the file only then.
  bool pronom_signature = false;
  std::vector<HeaderFinding> findings;
};

// The first finding of header that makes its page unreadable, or null.
const HeaderFinding *MisreadingFinding(const CalsHeader &header);

// One of the keywords of a Type 1 header ("srcdocid", "rpelcnt", ...).
bool IsKnownKeyword(std::string_view keyword);

constexpr std::size_t kHeaderBytes = 2048;
constexpr std::size_t kRecordBytes = 128;

// The records of header (the first kHeaderBytes of a file, or fewer when it
// is shorter) and what they say. Never fails: what does not fit is a
// finding.
CalsHeader ParseCalsHeader(std::string_view header);

// Reads the first kHeaderBytes of name through the driver's streams and
// parses them. Throws ToolError about name when it cannot be read.
CalsHeader ReadCalsHeader(const Driver &driver, const std::string &name);

} // namespace calstool
