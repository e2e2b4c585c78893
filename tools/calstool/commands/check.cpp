#include "commands/check.h"

#include "archive/check_result.h"
#include "archive/csv_text.h"
#include "archive/file_check.h"
#include "archive/input_walker.h"
#include "archive/manifest.h"
#include "archive/manifest_check.h"
#include "archive/ordered_run.h"
#include "archive/progress_line.h"
#include "cals/identification.h"
#include "commands/json_line.h"
#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "io/names.h"
#include "report/report_writer.h"
#include "text/printable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <optional>

namespace calstool {

namespace {

// A folder's files that the check takes: CALS files by their endings, or
// every file when they are taken by content.
WalkRules Rules(const CommandLine &line) {
  if (line.by_content)
    return WalkRules{[](const std::string &) { return true; }, line.report_dir};
  return WalkRules{[](const std::string &name) { return KindOfName(name) == FileKind::Cals; },
                   line.report_dir};
}

CheckResult Failed(const std::string &name, const char *code, const std::string &reason) {
  CheckResult result;
  result.file = Printable(name);
  result.path = name;
  result.reasons.push_back(Finding{code, Printable(reason)});
  return result;
}

// Identified as CALS: by its header, or opened by the driver.
bool Identified(const CheckResult &result) { return result.cals || result.width.has_value(); }

std::string Joined(const std::vector<Finding> &reasons, bool codes) {
  std::string text;
  for (const Finding &reason : reasons)
    text += (text.empty() ? "" : "; ") + (codes ? reason.code : reason.text);
  return text;
}

// The codes of result, each once, in the order found.
std::vector<std::string> CodesOf(const CheckResult &result) {
  std::vector<std::string> codes;
  for (const Finding &reason : result.reasons)
    if (std::find(codes.begin(), codes.end(), reason.code) == codes.end())
      codes.push_back(reason.code);
  return codes;
}

void PrintText(std::FILE *out, const CheckResult &result) {
  if (result.reasons.empty())
    std::fprintf(out, "%s: %s\n", result.file.c_str(), VerdictName(result.verdict));
  else
    std::fprintf(out, "%s: %s: %s\n", result.file.c_str(), VerdictName(result.verdict),
                 Joined(result.reasons, false).c_str());
}

template <typename T> Json OrNull(const std::optional<T> &value) {
  return value ? Json(*value) : Json(nullptr);
}

Json JsonOf(const CheckResult &result, const std::string &digest_name) {
  Json layout = nullptr;
  if (result.layout)
    layout = {{"mirrored", result.layout->mirrored}, {"turn", result.layout->turn}};
  bool opened = result.width.has_value();
  bool identified = Identified(result);
  Json reasons = Json::array();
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
const std::vector<std::string> kCsvColumns = {
    "FILE_PATH",  "VERDICT",     "PUID",           "FORMAT_NAME", "RTYPE",
    "WIDTH",      "HEIGHT",      "DENSITY",        "LAYOUT",      "SIZE",
    "CODED_BYTES", "TRAILING_BYTES", "BROKEN_ROW", "HASH",        "EXT",
    "EXTENSION_MISMATCH", "CODES", "REASONS"};

template <typename T> std::string TextOr(const std::optional<T> &value) {
  return value ? std::to_string(*value) : std::string();
}

// The path as the walk named it where it is UTF-8 text (CSV quoting holds
// its commas, quotes and line ends), else made printable.
std::string CsvPath(const CheckResult &result) {
  bool text = IsUtf8(result.path) &&
              std::none_of(result.path.begin(), result.path.end(), [](char c) {
                auto byte = static_cast<uint8_t>(c);
                return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F;
              });
  return text ? result.path : result.file;
}

std::string CsvOf(const CheckResult &result) {
  bool opened = result.width.has_value();
  bool identified = Identified(result);
  std::string layout;
  if (result.layout)
    layout = std::string(result.layout->mirrored ? "mirrored, " : "") + "turn " +
             std::to_string(result.layout->turn);
  std::string ending = EndingOf(result.path);
  std::string ext = ending.empty() ? ending : ending.substr(1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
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
                    Joined(result.reasons, false)});
}

void Count(CheckSummary &summary, const CheckResult &result) {
  ++summary.files;
  summary.bytes += result.file_bytes;
  switch (result.verdict) {
  case Verdict::Ok: ++summary.ok; break;
  case Verdict::Warning: ++summary.warnings; break;
  case Verdict::Damaged: ++summary.damaged; break;
  case Verdict::Unsupported: ++summary.unsupported; break;
  case Verdict::NotCals: ++summary.not_cals; return;
  }
  for (const std::string &code : CodesOf(result))
    ++summary.codes[code];
}

// "7 files data.cut-short, 3 header.density-missing": the most common first.
std::string CodeCounts(const CheckSummary &summary) {
  std::vector<std::pair<std::string, uint64_t>> counts(summary.codes.begin(),
                                                       summary.codes.end());
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto &a, const auto &b) { return a.second > b.second; });
  std::string text;
  for (const auto &[code, files] : counts)
    text += (text.empty() ? std::to_string(files) + (files == 1 ? " file " : " files ")
                          : ", " + std::to_string(files) + " ") +
            code;
  return text;
}

void PrintSummary(std::FILE *out, bool json, const CheckSummary &summary, std::size_t total) {
  if (json) {
    Json codes = Json::object();
    for (const auto &[code, files] : summary.codes)
      codes[code] = files;
    Json object = {{"files", summary.files},
                   {"ok", summary.ok},
                   {"warnings", summary.warnings},
                   {"damaged", summary.damaged},
                   {"unsupported", summary.unsupported},
                   {"not_cals", summary.not_cals},
                   {"codes", codes},
                   {"bytes", summary.bytes},
                   {"seconds", summary.seconds},
                   {"interrupted", summary.interrupted}};
    std::fprintf(out, "%s\n", JsonLine(Json{{"summary", object}}).c_str());
    return;
  }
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
  std::fprintf(out, "%s: %llu ok, %llu warning%s, %llu damaged%s; %s%s%.1f MB in %.1f s\n",
               files.c_str(), static_cast<unsigned long long>(summary.ok),
               static_cast<unsigned long long>(summary.warnings), summary.warnings == 1 ? "" : "s",
               static_cast<unsigned long long>(summary.damaged), others.c_str(), codes.c_str(),
               codes.empty() ? "" : "; ", static_cast<double>(summary.bytes) / 1e6,
               summary.seconds);
}

} // namespace

int RunCheck(const CommandLine &line, std::FILE *out, std::FILE *err) {
  const auto start = std::chrono::steady_clock::now();
  const Driver &driver = Driver::Get();
  std::optional<ManifestCheck> verify;
  if (!line.verify_manifest.empty()) {
    verify.emplace(ReadManifest(driver, line.verify_manifest));
    if (line.hash && *line.hash != verify->kind())
      throw ToolError(line.verify_manifest, std::string("the manifest's checksums are ") +
                                       DigestName(verify->kind()) + ", not " +
                                       DigestName(*line.hash));
  }
  std::unique_ptr<ReportWriter> report;
  if (!line.report_dir.empty())
    report = std::make_unique<ReportWriter>(line.report_dir);
  StopCooperatively();

  CheckOptions options;
  options.rule = line.orientation_rule;
  options.by_content = line.by_content;
  // The checksum is taken where something shows or keeps it.
  if (line.json || line.csv || report || !line.manifest.empty() || verify)
    options.digest = verify ? verify->kind() : line.hash.value_or(DigestKind::Sha256);
  const std::string digest_name = DigestName(options.digest.value_or(DigestKind::Sha256));

  std::vector<InputFile> inputs = WalkInputs(line.files, Rules(line));
  std::vector<CheckResult> results(inputs.size());
  std::vector<std::string> thumbnails(inputs.size());
  std::atomic<uint64_t> files_done{0};
  std::atomic<uint64_t> coded_bytes{0};
  ProgressLine progress(err, ProgressWanted(err, line.quiet), inputs.size());
  CheckSummary summary;
  summary.checksum_kind = digest_name;
  std::vector<CheckResult> shown; // for the report: the results printed
  std::vector<std::string> shown_thumbnails;
  std::vector<ManifestEntry> manifest;

  // One result as the run prints it and counts it.
  auto show = [&](CheckResult result, std::string thumbnail) {
    if (line.json)
      std::fprintf(out, "%s\n", JsonLine(JsonOf(result, digest_name)).c_str());
    else if (line.csv)
      std::fputs(CsvOf(result).c_str(), out);
    else if (result.verdict != Verdict::NotCals)
      PrintText(out, result);
    std::fflush(out);
    Count(summary, result);
    if (report && result.verdict != Verdict::NotCals) {
      shown.push_back(std::move(result));
      shown_thumbnails.push_back(std::move(thumbnail));
    }
  };
  if (line.csv)
    std::fputs(CsvRecord(kCsvColumns).c_str(), out);

  OrderedRun run;
  run.count = inputs.size();
  run.workers = WorkerCount(line.jobs);
  run.stop = StopRequested;
  run.work = [&](std::size_t i) {
    const InputFile &input = inputs[i];
    CheckResult &result = results[i];
    if (!input.failure.empty()) {
      result = Failed(input.name, "file.unreadable", input.failure);
    } else {
      try {
        result = CheckFile(driver, input.name, options);
      } catch (const ToolError &) {
        return false; // interrupted: the file is dropped
      } catch (const std::bad_alloc &) {
        result = Failed(input.name, "file.out-of-memory", "out of memory while checking it");
      }
    }
    if (report && !StopRequested() && result.verdict != Verdict::NotCals)
      thumbnails[i] = report->WriteThumbnail(driver, i, result);
    coded_bytes += result.coded_bytes;
    ++files_done;
    return true;
  };
  // A result printed is let go, so that a run over a million files does not
  // keep them all; the report keeps what its page shows.
  run.done = [&](std::size_t i) {
    CheckResult result = std::move(results[i]);
    results[i] = CheckResult();
    progress.Clear();
    if (result.verdict != Verdict::NotCals) {
      if (verify)
        verify->Compare(result);
      if (!line.manifest.empty() && !result.checksum.empty())
        manifest.push_back(ManifestEntry{result.checksum, result.path});
    }
    show(std::move(result), std::move(thumbnails[i]));
  };
  run.tick = [&] { progress.Update(files_done.load(), coded_bytes.load()); };
  RunInOrder(run);
  progress.Clear();

  summary.interrupted = StopRequested();
  if (verify && !summary.interrupted)
    for (CheckResult &missing : verify->Missing())
      show(std::move(missing), std::string());
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A CSV on standard output is the table alone: its summary goes with the
  // progress line.
  if (!line.csv)
    PrintSummary(out, line.json, summary, inputs.size());
  else if (!line.quiet)
    PrintSummary(err, false, summary, inputs.size());
  std::fflush(out);
  if (report)
    report->Finish(shown, shown_thumbnails, summary);
  EndIfInterrupted();
  if (!line.manifest.empty())
    WriteManifest(driver, line.manifest, manifest);
  bool bad = summary.damaged > 0 || summary.unsupported > 0 ||
             (line.strict && summary.warnings > 0);
  return bad ? 1 : 0;
}

} // namespace calstool
