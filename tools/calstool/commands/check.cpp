#include "commands/check.h"

#include "archive/check_result.h"
#include "archive/csv_text.h"
#include "archive/digest_loading.h"
#include "archive/file_check.h"
#include "archive/input_walker.h"
#include "archive/manifest.h"
#include "archive/manifest_check.h"
#include "archive/ordered_run.h"
#include "archive/progress_line.h"
#include "archive/shard_selection.h"
#include "cals/identification.h"
#include "archive/check_lines.h"
#include "text/json_line.h"
#include "commands/shard_record.h"
#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "io/names.h"
#include "io/output_place.h"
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
    return WalkRules{[](const std::string &) { return true; }};
  return WalkRules{[](const std::string &name) { return KindOfName(name) == FileKind::Cals; }};
}

CheckResult Failed(const std::string &name, const char *code, const std::string &reason) {
  CheckResult result;
  result.file = Printable(name);
  result.path = name;
  result.reasons.push_back(Finding{code, Printable(reason)});
  return result;
}

void PrintText(std::FILE *out, const CheckResult &result) {
  if (result.reasons.empty())
    std::fprintf(out, "%s: %s\n", result.file.c_str(), VerdictName(result.verdict));
  else
    std::fprintf(out, "%s: %s: %s\n", result.file.c_str(), VerdictName(result.verdict),
                 JoinedReasons(result.reasons, false).c_str());
}

// The summary; a shard's says which files it took (shard_summary, null
// for a run that is not a shard's).
void PrintSummary(std::FILE *out, bool json, const CheckSummary &summary, std::size_t total,
                  const Json &shard_summary) {
  if (json) {
    Json object = CheckSummaryJson(summary);
    if (!shard_summary.is_null())
      object["shard"] = shard_summary;
    std::fprintf(out, "%s\n", JsonLine(Json{{"summary", object}}).c_str());
    return;
  }
  std::fprintf(out, "%s\n", CheckSummaryText(summary, total).c_str());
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
  if (!line.report_dir.empty()) {
    report = std::make_unique<ReportWriter>(
        line.shard ? ShardFolder(line.report_dir, *line.shard) : line.report_dir);
  }
  StopCooperatively();

  CheckOptions options;
  options.page.orientation_rule = line.orientation_rule;
  options.by_content = line.by_content;
  // The checksum is taken where something shows or keeps it.
  if (line.json || line.csv || report || !line.manifest.empty() || verify)
    options.digest = verify ? verify->kind() : line.hash.value_or(DigestKind::Sha256);
  // The checksum module loads beside the walk and the first files' decode;
  // one that is missing is one line before any file, not a failure of
  // each (run.started below).
  std::optional<DigestLoading> digest_loading;
  if (options.digest) {
    digest_loading.emplace(*options.digest);
    options.digest_loading = &*digest_loading;
  }
  const std::string digest_name = DigestName(options.digest.value_or(DigestKind::Sha256));

  std::vector<InputFile> inputs = WalkInputs(line.files, Rules(line));
  const std::size_t walked = inputs.size();
  Json shard_summary = nullptr;
  if (line.shard) {
    inputs = TakeShard(std::move(inputs), *line.shard);
    std::vector<std::string> names;
    for (const InputFile &input : inputs)
      names.push_back(Printable(input.name));
    shard_summary = ShardSummary(*line.shard, line.files, std::move(names), walked);
  }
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
      std::fprintf(out, "%s\n", JsonLine(CheckResultJson(result, digest_name)).c_str());
    else if (line.csv)
      std::fputs(CheckResultCsv(result).c_str(), out);
    else if (result.verdict != Verdict::NotCals)
      PrintText(out, result);
    std::fflush(out);
    CountResult(summary, result);
    if (report && result.verdict != Verdict::NotCals) {
      shown.push_back(std::move(result));
      shown_thumbnails.push_back(std::move(thumbnail));
    }
  };
  if (line.csv)
    std::fputs(CsvRecord(kCheckCsvColumns).c_str(), out);

  OrderedRun run;
  run.count = inputs.size();
  run.workers = WorkerCount(line.jobs);
  run.stop = StopRequested;
  if (digest_loading)
    run.started = [&] { digest_loading->Wait(); };
  // A thumbnail is drawn from the rows the check decodes. With one worker
  // this thread, which waits on it, writes each thumbnail while the worker
  // checks the next file; with more, each writes its own, which one thread
  // for them all would hold up.
  const bool written_here = run.workers == 1;
  std::vector<std::unique_ptr<ReportThumbnail>> drawn(written_here ? inputs.size() : 0);
  run.work = [&](std::size_t i) {
    const InputFile &input = inputs[i];
    CheckResult &result = results[i];
    std::unique_ptr<ReportThumbnail> thumbnail;
    if (report && input.failure.empty())
      thumbnail = std::make_unique<ReportThumbnail>(*report, driver, i);
    if (!input.failure.empty()) {
      result = Failed(input.name, "file.unreadable", input.failure);
    } else {
      try {
        CheckOptions file_options = options;
        if (thumbnail)
          file_options.rows_wanted = thumbnail->RowsWanted();
        result = CheckFile(driver, input.name, file_options);
      } catch (const ToolError &) {
        return false; // interrupted: the file is dropped
      } catch (const std::bad_alloc &) {
        thumbnail.reset();
        result = Failed(input.name, "file.out-of-memory", "out of memory while checking it");
      }
    }
    if (thumbnail && !StopRequested()) {
      thumbnail->FinishDrawing();
      if (written_here)
        drawn[i] = std::move(thumbnail);
      else
        thumbnails[i] = thumbnail->Write();
    }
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
    if (written_here && drawn[i] && !StopRequested())
      thumbnails[i] = drawn[i]->Write();
    if (written_here)
      drawn[i].reset();
    show(std::move(result), std::move(thumbnails[i]));
    if (report)
      report->SyncKept();
  };
  run.tick = [&] { progress.Update(files_done.load(), coded_bytes.load()); };
  RunInOrder(run);
  progress.Clear();

  summary.interrupted = StopRequested();
  if (verify && !summary.interrupted)
    for (CheckResult &missing : verify->Missing())
      show(std::move(missing), std::string());
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (line.shard && !line.json && !(line.csv && line.quiet))
    std::fprintf(line.csv ? err : out, "%s\n", ShardLine(*line.shard, inputs.size(), walked).c_str());
  // A CSV on standard output is the table alone: its summary goes with the
  // progress line.
  if (!line.csv)
    PrintSummary(out, line.json, summary, inputs.size(), shard_summary);
  else if (!line.quiet)
    PrintSummary(err, false, summary, inputs.size(), nullptr);
  std::fflush(out);
  if (report)
    report->Finish(shown, std::move(shown_thumbnails), summary);
  EndIfInterrupted();
  if (!line.manifest.empty())
    WriteManifest(driver, line.manifest, manifest,
                  line.report_dir.empty() ? LinksAtOutputs::WrittenThrough
                                          : LinksAtOutputs::Replaced);
  bool bad = summary.damaged > 0 || summary.unsupported > 0 ||
             (line.strict && summary.warnings > 0);
  return bad ? 1 : 0;
}

} // namespace calstool
