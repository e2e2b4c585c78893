#include "cals/header_reader.h"

#include "io/byte_input.h"
#include "text/printable.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace calstool {

namespace {

// The keywords of a Type 1 header in their usual order; the reader's own
// records (rtype, rorient, rpelcnt, rdensty) are ignored when misspelt.
struct KnownKeyword {
  const char *name;
  bool read_for_the_page;
};
constexpr KnownKeyword kKeywords[] = {
    {"srcdocid", false}, {"dstdocid", false}, {"txtfilid", false}, {"figid", false},
    {"srcgph", false},   {"doccls", false},   {"rtype", true},     {"rorient", true},
    {"rpelcnt", true},   {"rdensty", true},   {"notes", false},
};
constexpr int kNoKeyword = -1;
// A misspelling of rdensty that at least one writer puts in every file: its
// density is read, since falling back to 300 dpi would size every page
// wrongly.
constexpr std::string_view kMisspeltDensity = "rdensity";
// PRONOM's one signature for CALS, at byte 0.
constexpr std::string_view kPronomSignature = "srcdocid:";

constexpr int kUsualDensities[] = {200, 240, 300, 400, 600, 1200};
constexpr int kLargestDensity = 9999;
// Numbers are read up to this, so that a long row of digits cannot overflow.
constexpr long kNumberCap = 1000000;

int KnownIndex(std::string_view keyword) {
  for (int i = 0; i < static_cast<int>(std::size(kKeywords)); ++i)
    if (keyword == kKeywords[i].name)
      return i;
  return kNoKeyword;
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn a into b.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The known keyword that an unknown one is a slip of, or kNoKeyword: one
// edit away, or two for the longer keywords.
int MeantKeyword(std::string_view keyword) {
  if (keyword.size() > 16)
    return kNoKeyword;
  for (int i = 0; i < static_cast<int>(std::size(kKeywords)); ++i) {
    std::string_view known = kKeywords[i].name;
    std::size_t allowed = known.size() >= 6 ? 2 : 1;
    if (EditDistance(keyword, known) <= allowed)
      return i;
  }
  return kNoKeyword;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The decimal number at text[at] after white space and an optional sign,
// as the driver reads the pel path; at moves past it. Empty when no digit
// follows.
std::optional<long> NumberAt(std::string_view text, std::size_t &at) {
  while (at < text.size() && IsSpace(text[at]))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    negative = text[at++] == '-';
  if (at == text.size() || !IsDigit(text[at]))
    return std::nullopt;
  long value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at)
    value = std::min(kNumberCap, value * 10 + (text[at] - '0'));
  return negative ? -value : value;
}

// The page size's fields as the driver reads them: the digits of columns
// 9-14 and 16-21, every other byte skipped; column 15 holds the comma.
constexpr std::size_t kWidthColumn = 9;
constexpr std::size_t kCommaColumn = 15;
constexpr std::size_t kHeightColumn = 16;
constexpr std::size_t kSizeFieldColumns = 6;

// What the driver makes of a field: its digits, wherever they stand.
long DigitsOf(std::string_view field) {
  long value = 0;
  for (char c : field)
    if (IsDigit(c))
      value = value * 10 + (c - '0');
  return value;
}

// A field that reads as one number both to the driver and to a person:
// spaces, one run of at least one digit, spaces.
bool IsPlainField(std::string_view field) {
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return false;
  std::size_t end = first;
  while (end < field.size() && IsDigit(field[end]))
    ++end;
  return end > first && field.find_first_not_of(' ', end) == std::string_view::npos;
}

// A rorient value a person reads as the driver does: spaces, the pel path's
// digits, then a comma and the line progression's digits or nothing, then
// blanks. A sign, a hexadecimal number or a fraction is not plain.
bool IsPlainOrientation(std::string_view value) {
  std::size_t at = value.find_first_not_of(' ');
  auto digits = [&value, &at] {
    std::size_t start = at;
    while (at < value.size() && IsDigit(value[at]))
      ++at;
    return at > start;
  };
  if (at == std::string_view::npos || !digits())
    return false;
  if (at < value.size() && value[at] == ',') {
    ++at;
    if (!digits())
      return false;
  }
  return std::all_of(value.begin() + at, value.end(), IsSpace);
}

bool IsRightAngle(long degrees) {
  return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// Takes the records one by one, in file order, into header: each split
// into keyword and value, checked, and the density and rorient records
// read (the last of each counts, as for the driver). Finish adds what only
// the whole header can tell.
class HeaderParser {
public:
  explicit HeaderParser(CalsHeader &header) : header_(header) {}

  void Record(int index, std::string_view bytes) {
    HeaderRecord record = Split(bytes);
    record.bytes = std::string(bytes);
    CheckBytes(index, bytes);
    CheckKeyword(index, record);
    int known = record.keyword == kMisspeltDensity ? KnownIndex("rdensty")
                                                   : KnownIndex(record.keyword);
    if (known != kNoKeyword) {
      CheckPlace(index, known);
      std::string_view name = kKeywords[known].name;
      if (name == "rpelcnt") {
        size_record_ = index;
        size_bytes_ = std::string(bytes);
      } else if (name == "rdensty")
        Density(index, record.value);
      else if (name == "rorient")
        Orientation(index, record.value);
      else if (name == "rtype")
        RasterType(record.value);
    }
    header_.records.push_back(std::move(record));
  }

  void Finish() {
    if (size_record_ != -1)
      PageSize(size_record_, size_bytes_);
    if (density_record_ == -1)
      Add("header.density-missing", HeaderFinding::Level::Warning, -1, "no density record (rdensty); 300 dpi is used");
    else if (!header_.density)
      Add("header.density-not-number", HeaderFinding::Level::Error, density_record_,
          "the density is not a number from 1 to " + std::to_string(kLargestDensity) +
              "; 300 dpi is used");
    if (!header_.pronom_signature)
      Add("format.no-pronom-signature", HeaderFinding::Level::Warning, -1,
          "the header does not begin with \"srcdocid:\", PRONOM's signature for CALS "
          "(x-fmt/28): DROID and Siegfried will not identify the file");
    if (header_.rorient_record == -1)
      Add("header.orientation-missing", HeaderFinding::Level::Warning, -1, "no rorient record; the page is taken as upright");
  }

private:
  HeaderFinding &Add(const char *code, HeaderFinding::Level level, int record,
                     std::string text) {
    return header_.findings.emplace_back(
        HeaderFinding{level, record, std::move(text), false, code});
  }

  // The keyword ends at the first ": " of the record as written, so that
  // one with an empty value ("rdensty: " and spaces) keeps its keyword.
  static HeaderRecord Split(std::string_view bytes) {
    auto trimmed = [](std::string_view text) {
      std::size_t end = text.find_last_not_of(' ');
      return std::string(end == std::string_view::npos ? std::string_view()
                                                       : text.substr(0, end + 1));
    };
    HeaderRecord record;
    std::size_t colon = bytes.find(": ");
    if (colon == std::string_view::npos) {
      record.value = trimmed(bytes);
    } else {
      record.keyword = std::string(bytes.substr(0, colon));
      record.value = trimmed(bytes.substr(colon + 2));
    }
    return record;
  }

  void CheckBytes(int index, std::string_view bytes) {
    bool line_ends = false, controls = false, eight_bit = false;
    for (char c : bytes) {
      auto byte = static_cast<uint8_t>(c);
      line_ends |= c == '\r' || c == '\n';
      controls |= (byte < 0x20 && c != '\r' && c != '\n') || byte == 0x7F;
      eight_bit |= byte >= 0x80;
    }
    if (line_ends)
      Add("header.line-ends", HeaderFinding::Level::Warning, index,
          "the record is written with line ends (CR or LF) where spaces belong");
    if (controls)
      Add("header.control-bytes", HeaderFinding::Level::Warning, index, "the record holds control bytes (such as NUL)");
    if (eight_bit)
      Add("header.not-ascii", HeaderFinding::Level::Warning, index, "the record holds bytes that are not ASCII");
    if (bytes.size() < kRecordBytes)
      Add("header.cut-short", HeaderFinding::Level::Error, index, "the header ends inside this record");
  }

  void CheckKeyword(int index, const HeaderRecord &record) {
    if (record.keyword.empty()) {
      if (!record.value.empty())
        Add("header.no-keyword", HeaderFinding::Level::Warning, index, "the record has no keyword (no \": \")");
      return;
    }
    if (KnownIndex(record.keyword) != kNoKeyword)
      return;
    int meant = MeantKeyword(record.keyword);
    if (meant == kNoKeyword) {
      Add("header.unknown-keyword", HeaderFinding::Level::Warning, index,
          "unknown keyword \"" + Printable(record.keyword) + "\"");
      return;
    }
    const KnownKeyword &known = kKeywords[meant];
    std::string text = "misspelt keyword \"" + Printable(record.keyword) + "\" (\"" +
                       known.name + "\" is meant)";
    if (record.keyword == kMisspeltDensity) {
      Add("header.density-misspelt", HeaderFinding::Level::Warning, index,
          text + "; its density is read");
      return;
    }
    if (known.read_for_the_page)
      Add("header.keyword-misspelt-unread", HeaderFinding::Level::Error, index,
          text + "; the record is not read");
    else
      Add("header.keyword-misspelt", HeaderFinding::Level::Warning, index, text);
  }

  void CheckPlace(int index, int known) {
    std::string_view name = kKeywords[known].name;
    if (seen_[known] != -1)
      Add("header.keyword-repeated", HeaderFinding::Level::Warning, index,
          "\"" + std::string(name) + "\" stands in record " + std::to_string(seen_[known]) +
              " too; the last one counts");
    else if (latest_known_ > known)
      Add("header.records-out-of-order", HeaderFinding::Level::Warning, index,
          "records out of the usual order: \"" + std::string(name) + "\" comes after \"" +
              kKeywords[latest_known_].name + "\"");
    seen_[known] = index;
    latest_known_ = std::max(latest_known_, known);
  }

  // The value's leading digits, 1 to kLargestDensity.
  void Density(int index, std::string_view value) {
    density_record_ = index;
    header_.density.reset();
    std::size_t at = 0;
    while (at < value.size() && value[at] == ' ')
      ++at;
    if (at == value.size() || !IsDigit(value[at]))
      return;
    std::optional<long> number = NumberAt(value, at);
    if (*number < 1 || *number > kLargestDensity)
      return;
    header_.density = static_cast<int>(*number);
    if (value.find_first_not_of(' ', at) != std::string_view::npos)
      Add("header.density-text-after", HeaderFinding::Level::Warning, index, "text follows the density's digits");
    if (std::find(std::begin(kUsualDensities), std::end(kUsualDensities), *number) ==
        std::end(kUsualDensities))
      Add("header.density-unusual", HeaderFinding::Level::Warning, index,
          "density " + std::to_string(*number) +
              " dpi is not one of the usual 200, 240, 300, 400, 600, 1200");
  }

  // The last rpelcnt record, the one the driver follows, read by column as
  // the driver reads it and as text: where the two can differ (a field of
  // other bytes than a padded number, the comma out of its column, a height
  // that runs on past column 21) the page is refused.
  void PageSize(int index, std::string_view bytes) {
    std::string padded(bytes);
    padded.resize(kRecordBytes, ' ');
    std::string_view record = padded;
    std::string_view width = record.substr(kWidthColumn, kSizeFieldColumns);
    std::string_view height = record.substr(kHeightColumn, kSizeFieldColumns);
    std::string_view rest = record.substr(kHeightColumn + kSizeFieldColumns);
    std::size_t text_after = rest.find_first_not_of(" \t\r\n\v\f");
    bool honest = IsPlainField(width) && record[kCommaColumn] == ',' && IsPlainField(height) &&
                  !(text_after == 0 && IsDigit(rest[0]));
    if (!honest) {
      std::string value(record.substr(kWidthColumn));
      value.erase(value.find_last_not_of(' ') + 1);
      Add("header.size-not-plain", HeaderFinding::Level::Error, index,
          "rpelcnt \"" + Printable(value) +
              "\" is not two plain decimal numbers in columns 9-14 and 16-21 with the comma in "
              "column 15; the driver reads it as " +
              std::to_string(DigitsOf(width)) + " x " + std::to_string(DigitsOf(height)))
          .misreads_page = true;
    } else if (text_after != std::string_view::npos) {
      Add("header.size-text-after", HeaderFinding::Level::Warning, index, "text follows the page size");
    }
  }

  // The raster type's number, as the driver reads it: 1 is the only one it
  // opens.
  void RasterType(std::string_view value) {
    std::size_t at = 0;
    std::optional<long> number = NumberAt(value, at);
    header_.rtype.reset();
    if (number)
      header_.rtype = static_cast<int>(*number);
  }

  // "ppp,lll": the pel path read as the driver reads it, then the line
  // progression after the comma. A value that is not plain decimal numbers
  // makes the page unreadable: the driver takes what digits lead it and
  // stops at the first other byte ("0x5A" is 0 to it).
  void Orientation(int index, std::string_view value) {
    header_.rorient_record = index;
    header_.pel_path.reset();
    header_.line_progression.reset();
    std::size_t at = 0;
    std::optional<long> pel_path = NumberAt(value, at);
    if (pel_path)
      header_.pel_path = static_cast<int>(*pel_path);
    std::optional<long> line_progression;
    if (pel_path && at < value.size() && value[at] == ',') {
      ++at;
      line_progression = NumberAt(value, at);
    }
    if (line_progression)
      header_.line_progression = static_cast<int>(*line_progression);
    if (!IsPlainOrientation(value)) {
      long turn = pel_path && (*pel_path == 90 || *pel_path == 180 || *pel_path == 270)
                      ? *pel_path
                      : 0;
      Add("header.orientation-not-plain", HeaderFinding::Level::Error, index,
          "rorient \"" + Printable(std::string(value)) +
              "\" is not plain decimal numbers (such as 090,270); the driver reads it as a "
              "turn of " +
              std::to_string(turn) + " degrees")
          .misreads_page = true;
      return;
    }
    if ((pel_path && !IsRightAngle(*pel_path)) ||
        (line_progression && !IsRightAngle(*line_progression)))
      Add("header.orientation-not-right-angle", HeaderFinding::Level::Error, index,
          "rorient \"" + Printable(std::string(value)) +
              "\" holds a direction other than 0, 90, 180 or 270");
  }

  CalsHeader &header_;
  std::array<int, std::size(kKeywords)> seen_ = [] {
    std::array<int, std::size(kKeywords)> none{};
    none.fill(-1);
    return none;
  }();
  int latest_known_ = -1;
  int density_record_ = -1;
  int size_record_ = -1;
  std::string size_bytes_;
};

} // namespace

bool IsKnownKeyword(std::string_view keyword) { return KnownIndex(keyword) != kNoKeyword; }

const char *LevelName(HeaderFinding::Level level) {
  return level == HeaderFinding::Level::Error ? "error" : "warning";
}

std::string FindingReason(const HeaderFinding &finding) {
  std::string where =
      finding.record < 0 ? std::string("the header") : "record " + std::to_string(finding.record);
  if (finding.level == HeaderFinding::Level::Error)
    return "error in " + where + ": " + finding.text;
  return where + ": " + finding.text;
}

const HeaderFinding *MisreadingFinding(const CalsHeader &header) {
  for (const HeaderFinding &finding : header.findings)
    if (finding.misreads_page)
      return &finding;
  return nullptr;
}

CalsHeader ParseCalsHeader(std::string_view header) {
  header = header.substr(0, std::min(header.size(), kHeaderBytes));
  CalsHeader parsed;
  parsed.pronom_signature = header.substr(0, kPronomSignature.size()) == kPronomSignature;
  HeaderParser parser(parsed);
  for (std::size_t at = 0, index = 0; at < header.size(); at += kRecordBytes, ++index)
    parser.Record(static_cast<int>(index), header.substr(at, kRecordBytes));
  parser.Finish();
  return parsed;
}

CalsHeader ReadCalsHeader(const Driver &driver, const std::string &name) {
  ByteInput input(driver, name);
  std::string bytes(kHeaderBytes, '\0');
  bytes.resize(input.Read(bytes.data(), bytes.size()));
  return ParseCalsHeader(bytes);
}

} // namespace calstool
