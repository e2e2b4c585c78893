/*
 * Turns a file's CheckResult into a JSON object or a CSV record, and adds results up in a
 * CheckSummary that is then written as JSON or as a line of text. CountResult has to be called
 * once for each result before the summary is written. The writers change nothing in what they are
 * given. A present width stands for a page that the driver opened. Values that are absent become
 * null in JSON and empty fields in CSV.
 */
#include "archive/check_lines.h"

#include "archive/csv_text.h"
#include "cals/identification.h"
#include "io/names.h"
#include "text/printable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace calstool {

namespace {

// Identified as CALS: by its header, or opened by the driver.
bool Identified(const CheckResult &result) { return result.cals || result.width.has_value(); }

// The codes of result, each once, in the order found.
std::vector<std::string> CodesOf(const CheckResult &result) {
  std::vector<std::string> codes;
  // The search keeps the order in which the codes were found, which a set would lose.
  for (const Finding &reason : result.reasons)
    if (std::find(codes.begin(), codes.end(), reason.code) == codes.end())
      codes.push_back(reason.code);
  return codes;
}

// Tests whether there is a value, not whether it is zero: a broken_row of 0 is written as 0, and
// only an absent one as null.
template <typename T> Json OrNull(const std::optional<T> &value) {
  return value ? Json(*value) : Json(nullptr);
}

// An absent value gives an empty field, while a present 0 gives "0".
template <typename T> std::string TextOr(const std::optional<T> &value) {
  return value ? std::to_string(*value) : std::string();
}

// The path as the walk named it where it is UTF-8 text (CSV quoting holds
// its commas, quotes and line ends), else made printable.
std::string CsvPath(const CheckResult &result) {
  bool text = IsUtf8(result.path) &&
              std::none_of(result.path.begin(), result.path.end(), [](char c) {
                // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a
                // control character without this cast.
                auto byte = static_cast<uint8_t>(c);
                return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F;
              });
  return text ? result.path : result.file;
}

// "7 files data.cut-short, 3 header.density-missing": the most common first.
std::string CodeCounts(const CheckSummary &summary) {
  std::vector<std::pair<std::string, uint64_t>> counts(summary.codes.begin(),
                                                       summary.codes.end());
  // The map hands its codes over in alphabetical order, and the stable sort keeps that order among
  // equal counts: a 3, b 7, c 3 becomes b, a, c.
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto &a, const auto &b) { return a.second > b.second; });
  std::string text;
  // Only the first entry carries the word "file" or "files"; the later ones give just their number
  // and code.
  for (const auto &[code, files] : counts)
    text += (text.empty() ? std::to_string(files) + (files == 1 ? " file " : " files ")
                          : ", " + std::to_string(files) + " ") +
            code;
  return text;
}

} // namespace


std::string JoinedReasons(const std::vector<Finding> &reasons, bool codes) {
  std::string text;
  for (const Finding &reason : reasons)
    text += (text.empty() ? "" : "; ") + (codes ? reason.code : reason.text);
  return text;
}

Json CheckResultJson(const CheckResult &result, const std::string &digest_name) {
  Json layout = nullptr;
  if (result.layout)
    layout = {{"mirrored", result.layout->mirrored}, {"turn", result.layout->turn}};
  // density holds 300 even when nothing was opened, so it and its source are written only when
  // this is true.
  bool opened = result.width.has_value();
  bool identified = Identified(result);
  Json reasons = Json::array();
  // Every finding is listed here, even when two share a code, whereas the CSV's CODES column names
  // each code once.
  for (const Finding &reason : result.reasons)
    reasons.push_back({{"code", reason.code}, {"text", reason.text}});
  return {
      {"file", result.file},
      {"verdict", VerdictName(result.verdict)},
      {"puid", identified ? Json(kCalsPuid) : Json(nullptr)},
      {"format", identified ? Json(kCalsFormatName) : Json(nullptr)},
      {"rtype", OrNull(result.rtype)},
      {"pronom_signature", result.pronom_signature},
      {"reasons", reasons},
      {"width", OrNull(result.width)},
      {"height", OrNull(result.height)},
      {"density", opened ? Json(result.density) : Json(nullptr)},
      {"density_source",
       opened ? Json(result.density_default ? "default" : "header") : Json(nullptr)},
      {"layout", layout},
      {"file_bytes", result.file_bytes},
      {"coded_bytes", result.coded_bytes},
      {"trailing_bytes", result.trailing_bytes},
      {"broken_row", OrNull(result.broken_row)},
      {digest_name, result.checksum.empty() ? Json(nullptr) : Json(result.checksum)},
  };
}

// The CSV's columns: DROID's names where they mean what DROID's columns do.
const std::vector<std::string> kCheckCsvColumns = {
    "FILE_PATH",  "VERDICT",     "PUID",           "FORMAT_NAME", "RTYPE",
    "WIDTH",      "HEIGHT",      "DENSITY",        "LAYOUT",      "SIZE",
    "CODED_BYTES", "TRAILING_BYTES", "BROKEN_ROW", "HASH",        "EXT",
    "EXTENSION_MISMATCH", "CODES", "REASONS"};

// The fields are matched to kCheckCsvColumns by position alone, so a column added, removed or
// moved in one must be changed in the other too.
std::string CheckResultCsv(const CheckResult &result) {
  bool opened = result.width.has_value();
  bool identified = Identified(result);
  std::string layout;
  if (result.layout)
    layout = std::string(result.layout->mirrored ? "mirrored, " : "") + "turn " +
             std::to_string(result.layout->turn);
  std::string ending = EndingOf(result.path);
  // An empty ending is kept as it is, because substr(1) throws on an empty string.
  std::string ext = ending.empty() ? ending : ending.substr(1);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  // A file that was not identified as CALS shows "false" here, whatever its name ends in.
  bool mismatch = identified && KindOfName(result.path) != FileKind::Cals;
  std::string codes;
  for (const std::string &code : CodesOf(result))
    codes += (codes.empty() ? "" : " ") + code;
  return CsvRecord({CsvPath(result), VerdictName(result.verdict), identified ? kCalsPuid : "",
                    identified ? kCalsFormatName : "", TextOr(result.rtype), TextOr(result.width),
                    TextOr(result.height), opened ? std::to_string(result.density) : "", layout,
                    std::to_string(result.file_bytes), std::to_string(result.coded_bytes),
                    std::to_string(result.trailing_bytes), TextOr(result.broken_row),
                    result.checksum, Printable(ext), mismatch ? "true" : "false", codes,
                    JoinedReasons(result.reasons, false)});
}

void CountResult(CheckSummary &summary, const CheckResult &result) {
  ++summary.files;
  summary.bytes += result.file_bytes;
  // A file that is not CALS returns from the switch: it counts in files, bytes and not_cals, but
  // its code does not enter the table of codes.
  switch (result.verdict) {
  case Verdict::Ok: ++summary.ok; break;
  case Verdict::Warning: ++summary.warnings; break;
  case Verdict::Damaged: ++summary.damaged; break;
  case Verdict::Unsupported: ++summary.unsupported; break;
  case Verdict::NotCals: ++summary.not_cals; return;
  }
  // CodesOf gives each code once, so a file with the same code in three findings adds 1 to it, not
  // 3.
  for (const std::string &code : CodesOf(result))
    ++summary.codes[code];
}

Json CheckSummaryJson(const CheckSummary &summary) {
  // Starting from an object makes a summary without codes write {} and not null.
  Json codes = Json::object();
  for (const auto &[code, files] : summary.codes)
    codes[code] = files;
  return {{"files", summary.files},
          {"ok", summary.ok},
          {"warnings", summary.warnings},
          {"damaged", summary.damaged},
          {"unsupported", summary.unsupported},
          {"not_cals", summary.not_cals},
          {"codes", codes},
          {"bytes", summary.bytes},
          {"seconds", summary.seconds},
          {"interrupted", summary.interrupted}};
}

// Twelve files with one warning and one damaged might read "checked 12 files: 10 ok, 1 warning, 1
// damaged; 1 file data.cut-short, 1 header.density-missing; 34.5 MB in 1.2 s". Unsupported and not
// CALS are named only when above zero, and the part with the codes drops out when there are none.
std::string CheckSummaryText(const CheckSummary &summary, std::size_t total) {
  std::string files =
      summary.interrupted
          ? "interrupted: checked " + std::to_string(summary.files) + " of " +
                std::to_string(total) + " files"
          : "checked " + std::to_string(summary.files) + (summary.files == 1 ? " file" : " files");
  std::string others;
  if (summary.unsupported > 0)
    others += ", " + std::to_string(summary.unsupported) + " unsupported";
  if (summary.not_cals > 0)
    others += ", " + std::to_string(summary.not_cals) + " not CALS";
  std::string codes = CodeCounts(summary);
  // A megabyte here is a million bytes, so 34500000 shows as 34.5 MB. snprintf cuts the text if it
  // would not fit.
  char figures[64];
  std::snprintf(figures, sizeof figures, "%.1f MB in %.1f s",
                static_cast<double>(summary.bytes) / 1e6, summary.seconds);
  return files + ": " + std::to_string(summary.ok) + " ok, " + std::to_string(summary.warnings) +
         (summary.warnings == 1 ? " warning, " : " warnings, ") + std::to_string(summary.damaged) +
         " damaged" + others + "; " + codes + (codes.empty() ? "" : "; ") + figures;
}

} // namespace calstool
