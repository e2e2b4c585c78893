#include "commands/check.h"

#include "archive/check_result.h"
#include "archive/file_check.h"
#include "archive/input_walker.h"
#include "archive/ordered_run.h"
#include "archive/progress_line.h"
#include "commands/json_line.h"
#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "io/names.h"
#include "io/output_file.h"
#include "report/report_writer.h"
#include "text/printable.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <optional>

namespace calstool {

namespace {

// A folder's files that the check takes: CALS files by their endings.
bool IsCalsName(const std::string &name) { return KindOfName(name) == FileKind::Cals; }

CheckResult WalkFailure(const InputFile &input) {
  CheckResult result;
  result.file = Printable(input.name);
  result.path = input.name;
  result.reasons.push_back(Printable(input.failure));
  return result;
}

std::string Joined(const std::vector<std::string> &reasons) {
  std::string text;
  for (const std::string &reason : reasons)
    text += (text.empty() ? "" : "; ") + reason;
  return text;
}

void PrintText(std::FILE *out, const CheckResult &result) {
  if (result.reasons.empty())
    std::fprintf(out, "%s: %s\n", result.file.c_str(), VerdictName(result.verdict));
  else
    std::fprintf(out, "%s: %s: %s\n", result.file.c_str(), VerdictName(result.verdict),
                 Joined(result.reasons).c_str());
}

template <typename T> Json OrNull(const std::optional<T> &value) {
  return value ? Json(*value) : Json(nullptr);
}

Json JsonOf(const CheckResult &result) {
  Json layout = nullptr;
  if (result.layout)
    layout = {{"mirrored", result.layout->mirrored}, {"turn", result.layout->turn}};
  bool opened = result.width.has_value();
  return {
      {"file", result.file},
      {"verdict", VerdictName(result.verdict)},
      {"reasons", result.reasons},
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
  };
}

void Count(CheckSummary &summary, const CheckResult &result) {
  ++summary.files;
  summary.bytes += result.file_bytes;
  switch (result.verdict) {
  case Verdict::Ok: ++summary.ok; break;
  case Verdict::Warning: ++summary.warnings; break;
  case Verdict::Damaged: ++summary.damaged; break;
  }
}

void PrintSummary(std::FILE *out, bool json, const CheckSummary &summary, std::size_t total) {
  if (json) {
    Json object = {{"files", summary.files},
                   {"ok", summary.ok},
                   {"warnings", summary.warnings},
                   {"damaged", summary.damaged},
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
  std::fprintf(out, "%s: %llu ok, %llu warning%s, %llu damaged; %.1f MB in %.1f s\n", files.c_str(),
               static_cast<unsigned long long>(summary.ok),
               static_cast<unsigned long long>(summary.warnings), summary.warnings == 1 ? "" : "s",
               static_cast<unsigned long long>(summary.damaged),
               static_cast<double>(summary.bytes) / 1e6, summary.seconds);
}

} // namespace

int RunCheck(const CommandLine &line, std::FILE *out, std::FILE *err) {
  const auto start = std::chrono::steady_clock::now();
  const Driver &driver = Driver::Get();
  std::unique_ptr<ReportWriter> report;
  if (!line.report_dir.empty()) {
    ReplaceLinksAtOutputs();
    report = std::make_unique<ReportWriter>(line.report_dir);
  }
  StopCooperatively();

  std::vector<InputFile> inputs = WalkInputs(line.files, WalkRules{IsCalsName});
  std::vector<CheckResult> results(inputs.size());
  std::vector<std::string> thumbnails(inputs.size());
  std::atomic<uint64_t> files_done{0};
  std::atomic<uint64_t> coded_bytes{0};
  ProgressLine progress(err, ProgressWanted(err, line.quiet), inputs.size());
  CheckSummary summary;
  std::vector<CheckResult> shown; // for the report: the results printed
  std::vector<std::string> shown_thumbnails;

  OrderedRun run;
  run.count = inputs.size();
  run.workers = WorkerCount(line.jobs);
  run.stop = StopRequested;
  run.work = [&](std::size_t i) {
    const InputFile &input = inputs[i];
    CheckResult &result = results[i];
    // The thumbnail is drawn from the rows the check decodes.
    std::optional<ReportThumbnail> thumbnail;
    if (report && input.failure.empty())
      thumbnail.emplace(*report, driver, i);
    if (!input.failure.empty()) {
      result = WalkFailure(input);
    } else {
      try {
        result = CheckFile(driver, input.name, line.orientation_rule,
                           thumbnail ? thumbnail->RowsWanted() : DecodedRowsWanted());
      } catch (const ToolError &) {
        return false; // interrupted: the file is dropped
      } catch (const std::bad_alloc &) {
        thumbnail.reset();
        result = CheckResult();
        result.file = Printable(input.name);
        result.path = input.name;
        result.reasons.push_back("out of memory while checking it");
      }
    }
    if (thumbnail && !StopRequested())
      thumbnails[i] = thumbnail->Finish();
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
    if (line.json)
      std::fprintf(out, "%s\n", JsonLine(JsonOf(result)).c_str());
    else
      PrintText(out, result);
    std::fflush(out);
    Count(summary, result);
    if (report) {
      shown.push_back(std::move(result));
      shown_thumbnails.push_back(std::move(thumbnails[i]));
    }
  };
  run.tick = [&] { progress.Update(files_done.load(), coded_bytes.load()); };
  RunInOrder(run);
  progress.Clear();

  summary.interrupted = StopRequested();
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintSummary(out, line.json, summary, inputs.size());
  std::fflush(out);
  if (report)
    report->Finish(shown, shown_thumbnails, summary);
  EndIfInterrupted();
  bool damaged = summary.damaged > 0 || (line.strict && summary.warnings > 0);
  return damaged ? 1 : 0;
}

} // namespace calstool
