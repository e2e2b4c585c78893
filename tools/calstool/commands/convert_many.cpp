#include "commands/convert_many.h"

#include "archive/input_walker.h"
#include "archive/ordered_run.h"
#include "archive/output_names.h"
#include "archive/progress_line.h"
#include "conversions/convert_file.h"
#include "conversions/pdf_to_cals.h"
#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "io/names.h"
#include "text/printable.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>

namespace calstool {

namespace fs = std::filesystem;

namespace {

enum class Outcome { Converted, Skipped, Failed };

struct FileOutcome {
  Outcome outcome = Outcome::Failed;
  std::vector<std::string> lines; // the failures, each a line for standard error
  uint64_t bytes = 0;             // of the input
};

// The files of a folder that a run to kind takes: the inputs calstool
// reads for CALS (PNG, PBM, TIFF, PDF), CALS files for any other kind.
bool Takes(FileKind to, const std::string &name) {
  FileKind kind = KindOfName(name);
  if (to == FileKind::Cals)
    return kind == FileKind::Tiff || kind == FileKind::Png || kind == FileKind::Pbm ||
           kind == FileKind::Pdf;
  return kind == FileKind::Cals;
}

bool Exists(const std::string &name) {
  std::error_code error;
  return fs::exists(fs::u8path(name), error);
}

void MakeFolderOf(const std::string &output) {
  fs::path folder = fs::u8path(output).parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    auto text = folder.u8string();
    throw ToolError(std::string(text.begin(), text.end()),
                    "cannot make the folder: " + error.message());
  }
}

// Every page of a PDF to its own CALS file, next to where the PDF's one
// output would go: DIR/a.pdf becomes DIR/a-001.cal, DIR/a-002.cal, ...
void PdfPages(const Driver &driver, const CommandLine &line, const std::string &in,
              const std::string &output, FileOutcome &result) {
  std::string stem = output.substr(0, output.size() - EndingOf(output).size());
  std::vector<PdfPageOutcome> pages = PdfPagesToCals(driver, line, in, stem, line.keep_existing);
  bool written = false;
  for (const PdfPageOutcome &page : pages) {
    if (!page.error.empty())
      result.lines.push_back(page.error);
    else if (!page.skipped)
      written = true;
  }
  if (!result.lines.empty())
    result.outcome = Outcome::Failed;
  else
    result.outcome = written || pages.empty() ? Outcome::Converted : Outcome::Skipped;
}

FileOutcome ConvertOne(const Driver &driver, const CommandLine &line, const InputFile &input,
                       const OutputName &output) {
  FileOutcome result;
  result.bytes = LocalFileSize(input.name).value_or(0);
  if (!input.failure.empty()) {
    result.lines.push_back(ToolError(input.name, input.failure).what());
    return result;
  }
  if (!output.failure.empty()) {
    result.lines.push_back(ToolError(input.name, output.failure).what());
    return result;
  }
  try {
    if (line.to == FileKind::Cals && KindOfName(input.name) == FileKind::Pdf) {
      MakeFolderOf(output.name);
      PdfPages(driver, line, input.name, output.name, result);
      return result;
    }
    if (line.keep_existing && Exists(output.name)) {
      result.outcome = Outcome::Skipped;
      return result;
    }
    MakeFolderOf(output.name);
    ConvertFile(driver, line, {input.name}, output.name);
    result.outcome = Outcome::Converted;
  } catch (const ToolError &failure) {
    if (StopRequested())
      throw;
    result.lines.push_back(failure.what());
  } catch (const UsageError &failure) {
    result.lines.push_back(Printable(input.name) + ": " + failure.what());
  } catch (const std::bad_alloc &) {
    result.lines.push_back(Printable(input.name) + ": out of memory");
  }
  return result;
}

struct ManySummary {
  uint64_t converted = 0;
  uint64_t skipped = 0;
  uint64_t failed = 0;
  uint64_t bytes = 0;
};

void PrintSummary(std::FILE *out, const CommandLine &line, const ManySummary &summary,
                  std::size_t total, double seconds) {
  uint64_t done = summary.converted + summary.skipped + summary.failed;
  std::string files = std::to_string(total) + (total == 1 ? " file" : " files");
  std::string head =
      StopRequested() ? "interrupted after " + std::to_string(done) + " of " + files : files;
  std::fprintf(out,
               "%s to %s under %s: %llu converted, %llu skipped (there already), %llu "
               "failed; %.1f MB in %.1f s\n",
               head.c_str(), KindLabel(line.to), Printable(line.out_dir).c_str(),
               static_cast<unsigned long long>(summary.converted),
               static_cast<unsigned long long>(summary.skipped),
               static_cast<unsigned long long>(summary.failed),
               static_cast<double>(summary.bytes) / 1e6, seconds);
}

// The options that --to alone rules out, refused before any file is
// touched rather than failed once for every file.
void RefuseOptionsOfOtherKinds(const CommandLine &line) {
  if (line.rotate && line.to != FileKind::Cals)
    throw UsageError("--rotate applies only with --to cal, writing CALS");
  if (line.fit && line.to != FileKind::Png)
    throw UsageError("--fit applies only with --to png");
  if (!line.verify && line.to != FileKind::Pdf)
    throw UsageError("--no-verify applies only with --to pdf");
  if (line.pdfa && line.to != FileKind::Pdf)
    throw UsageError("--pdfa applies only with --to pdf");
}

} // namespace

int RunConvertMany(const CommandLine &line, std::FILE *out, std::FILE *err) {
  const auto start = std::chrono::steady_clock::now();
  RefuseOptionsOfOtherKinds(line);
  const Driver &driver = Driver::Get();
  if (!IsLocalName(line.out_dir))
    throw ToolError(line.out_dir, "--out-dir must be a local folder");
  const std::string out_dir = LocalPath(line.out_dir);
  StopCooperatively();

  WalkRules rules{[&line](const std::string &name) { return Takes(line.to, name); }, out_dir};
  std::vector<InputFile> inputs = WalkInputs(line.files, rules);
  std::vector<OutputName> outputs = OutputNames(inputs, out_dir, line.to);
  std::vector<FileOutcome> results(inputs.size());
  std::atomic<uint64_t> files_done{0};
  std::atomic<uint64_t> bytes_done{0};
  ProgressLine progress(err, ProgressWanted(err, line.quiet), inputs.size());
  ManySummary summary;

  OrderedRun run;
  run.count = inputs.size();
  run.workers = WorkerCount(line.jobs);
  run.stop = StopRequested;
  run.work = [&](std::size_t i) {
    try {
      results[i] = ConvertOne(driver, line, inputs[i], outputs[i]);
    } catch (const ToolError &) {
      return false; // interrupted: the file is dropped, its temporary file removed
    }
    bytes_done += results[i].bytes;
    ++files_done;
    return true;
  };
  run.done = [&](std::size_t i) {
    FileOutcome result = std::move(results[i]);
    results[i] = FileOutcome();
    if (!result.lines.empty()) {
      progress.Clear();
      std::fflush(out);
      for (const std::string &text : result.lines)
        std::fprintf(err, "calstool: %s\n", text.c_str());
    }
    switch (result.outcome) {
    case Outcome::Converted: ++summary.converted; break;
    case Outcome::Skipped: ++summary.skipped; break;
    case Outcome::Failed: ++summary.failed; break;
    }
    summary.bytes += result.bytes;
  };
  run.tick = [&] { progress.Update(files_done.load(), bytes_done.load()); };
  RunInOrder(run);
  progress.Clear();

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  PrintSummary(out, line, summary, inputs.size(), seconds);
  std::fflush(out);
  EndIfInterrupted();
  return summary.failed > 0 ? 1 : 0;
}

} // namespace calstool
