#include "commands/convert_many.h"

#include "archive/folder_sets.h"
#include "archive/input_walker.h"
#include "archive/ordered_run.h"
#include "archive/output_names.h"
#include "archive/progress_line.h"
#include "archive/shard_selection.h"
#include "conversions/conversions.h"
#include "conversions/convert_file.h"
#include "conversions/page_outputs.h"
#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "io/names.h"
#include "io/output_place.h"
#include "io/temporary_names.h"
#include "modules/pdf_module.h"
#include "modules/tiff_module.h"
#include "text/printable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <new>
#include <set>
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
    throw ToolError(Utf8Path(folder), "cannot make the folder: " + error.message());
  }
}

// The first folder between out_dir and the output at relative below it
// that is a symbolic link, or "" when there is none: a run writes below
// its folder only, and a link there may lead anywhere.
std::string LinkedFolderOnTheWay(const std::string &out_dir, const std::string &relative) {
  std::string folder = out_dir;
  for (std::size_t start = 0, slash; (slash = relative.find('/', start)) != std::string::npos;
       start = slash + 1) {
    folder = JoinedPath(folder, relative.substr(start, slash - start));
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(fs::u8path(folder), error)))
      return folder;
  }
  return std::string();
}

// Every page of an input paged into CALS files, beside where its one
// output would go: DIR/a.pdf becomes DIR/a-001.cal, DIR/a-002.cal, ...
void PagesToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
                 const OutputName &output, FileOutcome &result) {
  std::vector<PageOutcome> pages =
      KindOfName(in) == FileKind::Pdf
          ? PdfModule::Get().PdfPagesToCals(driver, options, in, output.name,
                                            options.keep_existing, output.pages)
          : TiffModule::Get().TiffPagesToCals(driver, options, in, output.name,
                                                 options.keep_existing, output.pages);
  bool written = false;
  for (const PageOutcome &page : pages) {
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

// One input, or with --one-per-folder one folder's files (pages, in the
// order they take in its document), to its output.
FileOutcome ConvertOne(const Driver &driver, const CommandLine &line,
                       const ConvertOptions &options, const std::string &out_dir,
                       const InputFile &input, const std::vector<std::string> &pages,
                       const OutputPlan &plan, const OutputName &output) {
  FileOutcome result;
  if (line.one_per_folder)
    for (const std::string &page : pages)
      result.bytes += LocalFileSize(page).value_or(0);
  else
    result.bytes = LocalFileSize(input.name).value_or(0);
  if (!input.failure.empty()) {
    result.lines.push_back(ToolError(input.name, input.failure).what());
    return result;
  }
  if (!plan.failure.empty()) {
    result.lines.push_back(plan.failure);
    return result;
  }
  if (!output.failure.empty()) {
    result.lines.push_back(ToolError(input.name, output.failure).what());
    return result;
  }
  std::string linked = LinkedFolderOnTheWay(out_dir, input.relative);
  if (!linked.empty()) {
    result.lines.push_back(
        ToolError(input.name, "its output folder " + Printable(linked) +
                                  " is a symbolic link: outputs go into folders below " +
                                  Printable(out_dir) + " only")
            .what());
    return result;
  }
  try {
    if (output.pages) {
      MakeFolderOf(output.name);
      PagesToCals(driver, options, input.name, output, result);
      return result;
    }
    if (line.keep_existing && Exists(output.name)) {
      result.outcome = Outcome::Skipped;
      return result;
    }
    MakeFolderOf(output.name);
    ConvertFile(driver, options, line.one_per_folder ? pages : std::vector<std::string>{input.name},
                output.name);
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

// How an input's outputs are named: a PDF to CALS is paged, as is a TIFF
// of more than one page; the others have one output each.
OutputPlan PlanOf(const Driver &driver, const CommandLine &line, const InputFile &input) {
  OutputPlan plan;
  FileKind kind = KindOfName(input.name);
  if (line.to != FileKind::Cals || !input.failure.empty() ||
      (kind != FileKind::Pdf && kind != FileKind::Tiff))
    return plan;
  try {
    if (kind == FileKind::Pdf) {
      plan.paged = true;
      plan.pages = PdfModule::Get().PdfPageCount(driver, input.name);
    } else {
      plan.pages = TiffModule::Get().TiffPageCount(driver, input.name);
      plan.paged = plan.pages > 1;
    }
  } catch (const ToolError &failure) {
    plan.failure = failure.what();
  } catch (const std::bad_alloc &) {
    plan.failure = Printable(input.name) + ": out of memory";
  }
  return plan;
}

// The plans of every input, the documents opened by the run's workers.
std::vector<OutputPlan> PlanOutputs(const Driver &driver, const CommandLine &line,
                                    const std::vector<InputFile> &inputs) {
  std::vector<OutputPlan> plans(inputs.size());
  if (line.to != FileKind::Cals)
    return plans;
  OrderedRun run;
  run.count = inputs.size();
  run.workers = WorkerCount(line.jobs);
  run.stop = StopRequested;
  run.work = [&](std::size_t i) {
    plans[i] = PlanOf(driver, line, inputs[i]);
    return true;
  };
  run.done = [](std::size_t) {};
  RunInOrder(run);
  return plans;
}

// What a folder's temporary files are matched against: the stems of the
// files that go there, and the stems and counts of the paged documents
// whose pages go there.
struct FolderOutputs {
  std::set<std::string> file_stems;
  std::map<std::string, std::vector<int>> documents;

  bool Has(const std::string &stem) const {
    if (file_stems.count(stem) != 0)
      return true;
    std::optional<PageName> page = PageOfOutputName(stem);
    if (!page)
      return false;
    auto counts = documents.find(page->stem);
    if (counts == documents.end())
      return false;
    for (int count : counts->second)
      if (NamesPageOf(*page, stem, count))
        return true;
    return false;
  }
};

// The temporary files that a run killed before its end left beside the
// outputs this run writes (and no other file), removed before the run
// takes up the work again. Each output folder is read once. A page's
// temporary file is known by its name; one whose name was cut short (an
// output's name near the system's limit) is left.
void RemoveStaleTemporaries(const std::vector<OutputName> &outputs) {
  std::map<fs::path, FolderOutputs> folders;
  for (const OutputName &output : outputs) {
    if (output.name.empty())
      continue;
    fs::path path = fs::u8path(output.name);
    FolderOutputs &folder = folders[path.parent_path()];
    if (output.pages)
      folder.documents[Utf8Path(path.filename())].push_back(*output.pages);
    else
      folder.file_stems.insert(TemporaryStemOf(Utf8Path(path.filename())));
  }
  for (const auto &[folder, folder_outputs] : folders) {
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      std::optional<std::string> stem = StemOfTemporaryName(Utf8Path(it->path().filename()));
      std::error_code kind_error;
      if (stem && folder_outputs.Has(*stem) && it->is_regular_file(kind_error) &&
          !it->is_symlink(kind_error))
        fs::remove(it->path(), kind_error);
    }
  }
}

// The named folders that held no file the run takes: one line each.
std::vector<std::string> EmptyFolders(const CommandLine &line,
                                      const std::vector<InputFile> &inputs) {
  std::vector<bool> yielded(line.files.size(), false);
  for (const InputFile &input : inputs)
    yielded[input.path] = true;
  std::vector<std::string> lines;
  const char *taken = line.to == FileKind::Cals ? "PNG, PBM, TIFF or PDF" : "CALS";
  for (std::size_t i = 0; i < line.files.size(); ++i)
    if (!yielded[i])
      lines.push_back(ToolError(line.files[i], std::string("holds nothing to convert to ") +
                                                   KindLabel(line.to) + " (no " + taken +
                                                   " file in it or its folders)")
                          .what());
  return lines;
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
  const char *unit = line.one_per_folder ? " folder" : " file";
  std::string files = std::to_string(total) + unit + (total == 1 ? "" : "s");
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

// --one-per-folder names its documents after folders: a file named by
// itself has none to go into, and is refused before any work.
void RefuseFilesOutsideFolders(const CommandLine &line) {
  if (line.one_per_folder)
    for (const std::string &path : line.files)
      if (!IsLocalFolder(path))
        throw UsageError("--one-per-folder takes folders, and '" + Printable(path) +
                         "' is not one");
}

// The units of a run: each input by itself, or with --one-per-folder each
// folder's set of them.
struct RunUnits {
  std::vector<InputFile> inputs;
  std::vector<std::vector<std::string>> pages; // each set's files; empty otherwise
  // What a unit's shard is taken by: a file's path below the folder walked,
  // a folder's own path below it.
  std::vector<std::string> shard_keys;
};

RunUnits UnitsOf(const CommandLine &line, std::vector<InputFile> inputs) {
  RunUnits units;
  if (!line.one_per_folder) {
    for (InputFile &input : inputs) {
      units.shard_keys.push_back(input.relative);
      units.inputs.push_back(std::move(input));
    }
    units.pages.resize(units.inputs.size());
    return units;
  }
  for (FolderSet &set : FolderSets(inputs, line.files, line.to)) {
    units.shard_keys.push_back(set.place);
    units.inputs.push_back(std::move(set.folder));
    units.pages.push_back(std::move(set.pages));
  }
  return units;
}

// Only the units of shard stay, in their order.
void KeepShard(RunUnits &units, const Shard &shard) {
  RunUnits kept;
  for (std::size_t i = 0; i < units.inputs.size(); ++i)
    if (InShard(units.shard_keys[i], shard)) {
      kept.inputs.push_back(std::move(units.inputs[i]));
      kept.pages.push_back(std::move(units.pages[i]));
      kept.shard_keys.push_back(std::move(units.shard_keys[i]));
    }
  units = std::move(kept);
}

} // namespace

int RunConvertMany(const CommandLine &line, std::FILE *out, std::FILE *err) {
  const auto start = std::chrono::steady_clock::now();
  RefuseOptionsOfOtherKinds(line);
  RefuseFilesOutsideFolders(line);
  const Driver &driver = Driver::Get();
  if (!IsLocalName(line.out_dir))
    throw ToolError(line.out_dir, "--out-dir must be a local folder");
  const std::string out_dir = LocalPath(line.out_dir);
  StopCooperatively();

  WalkRules rules{[&line](const std::string &name) { return Takes(line.to, name); }};
  std::vector<InputFile> found = WalkInputs(line.files, rules);
  std::vector<std::string> empty_folders = EmptyFolders(line, found);
  for (const std::string &text : empty_folders)
    std::fprintf(err, "calstool: %s\n", text.c_str());
  RunUnits units = UnitsOf(line, std::move(found));
  const std::size_t walked = units.inputs.size();
  if (line.shard)
    KeepShard(units, *line.shard);
  const std::vector<InputFile> &inputs = units.inputs;
  // A missing PDF or TIFF module is one line before any file, not a
  // failure of each file that needs it.
  auto needs = [&](FileKind kind) {
    return line.to == kind ||
           std::any_of(inputs.begin(), inputs.end(),
                       [kind](const InputFile &input) { return KindOfName(input.name) == kind; });
  };
  if (needs(FileKind::Pdf))
    PdfModule::Get();
  if (needs(FileKind::Tiff))
    TiffModule::Get();
  std::vector<OutputPlan> plans = PlanOutputs(driver, line, inputs);
  std::vector<OutputName> outputs = OutputNames(inputs, plans, out_dir, line.to);
  if (line.keep_existing)
    RemoveStaleTemporaries(outputs);
  std::vector<FileOutcome> results(inputs.size());
  std::atomic<uint64_t> files_done{0};
  std::atomic<uint64_t> bytes_done{0};
  ProgressLine progress(err, ProgressWanted(err, line.quiet), inputs.size());
  ManySummary summary;

  ConvertOptions per_file = ConvertOptionsOf(line);
  per_file.page_threads = 1;
  per_file.links_at_outputs = LinksAtOutputs::Replaced;
  OrderedRun run;
  run.count = inputs.size();
  run.workers = WorkerCount(line.jobs);
  run.stop = StopRequested;
  run.work = [&](std::size_t i) {
    try {
      results[i] = ConvertOne(driver, line, per_file, out_dir, inputs[i], units.pages[i], plans[i],
                              outputs[i]);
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
  if (line.shard)
    std::fprintf(out, "%s\n", ShardLine(*line.shard, inputs.size(), walked).c_str());
  PrintSummary(out, line, summary, inputs.size(), seconds);
  std::fflush(out);
  EndIfInterrupted();
  return summary.failed > 0 || !empty_folders.empty() ? 1 : 0;
}

} // namespace calstool
