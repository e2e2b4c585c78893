#include "commands/merge.h"

#include "archive/csv_text.h"
#include "archive/check_lines.h"
#include "text/json_line.h"
#include "commands/shard_record.h"
#include "driver/tool_error.h"
#include "io/names.h"
#include "io/output_file.h"
#include "report/report_page.h"
#include "report/report_writer.h"
#include "text/printable.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace calstool {

namespace fs = std::filesystem;

namespace {

// One shard's check as its JSON lines gave it: the summary's shard
// member, and what its file lines hold.
struct ShardRecord {
  std::string source; // the file it was read from
  Shard shard;
  std::vector<std::string> roots;
  uint64_t files = 0;  // what the shard took
  std::string digest;  // of the names it took
  bool interrupted = false;
  double seconds = 0;
};

std::string Label(const Shard &shard) {
  return "shard " + std::to_string(shard.index) + " of " + std::to_string(shard.count);
}

// Calls line(number, object) for each JSON line of the file (numbered
// from 1). Throws ToolError for a file that cannot be read or a line that
// is not JSON.
void ReadJsonLines(const std::string &source,
                   const std::function<void(std::size_t, const Json &)> &line) {
  std::ifstream in(fs::u8path(LocalPath(source)), std::ios::binary);
  if (!in)
    throw ToolError(source, "cannot read it");
  std::string text;
  for (std::size_t number = 1; std::getline(in, text); ++number) {
    Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object())
      throw ToolError(source + ":" + std::to_string(number),
                      "not a JSON line of calstool check --json");
    line(number, object);
  }
  if (in.bad())
    throw ToolError(source, "reading it failed");
}

ShardRecord ShardOfSummary(const std::string &where, const Json &summary) {
  if (!summary.is_object() || !summary.contains("shard"))
    throw ToolError(where, "a check summary of no shard: each check must be run with --shard");
  try {
    const Json &shard = summary.at("shard");
    ShardRecord record;
    record.shard = Shard{shard.at("index").get<uint64_t>(), shard.at("count").get<uint64_t>()};
    record.roots = shard.at("roots").get<std::vector<std::string>>();
    record.files = shard.at("files").get<uint64_t>();
    record.digest = shard.at("names_digest").get<std::string>();
    record.interrupted = summary.at("interrupted").get<bool>();
    record.seconds = summary.at("seconds").get<double>();
    if (record.shard.count == 0 || record.shard.index >= record.shard.count)
      throw ToolError(where, "its shard " + std::to_string(record.shard.index) + " of " +
                                 std::to_string(record.shard.count) + " cannot be");
    return record;
  } catch (const Json::exception &failure) {
    throw ToolError(where, std::string("a check summary that cannot be read: ") + failure.what());
  }
}

// The roots as a line shows them.
std::string RootsText(const std::vector<std::string> &roots) {
  std::string text;
  for (const std::string &root : roots)
    text += (text.empty() ? "" : " ") + Printable(root);
  return text;
}

// That the shard's check ran to its end and its file lines, names, are
// the files it took: as many, and giving its digest.
void ProveWhole(const ShardRecord &record, std::vector<std::string> names) {
  std::string label = Label(record.shard);
  if (record.interrupted)
    throw ToolError(record.source, label + " was interrupted: run it again");
  if (names.size() != record.files)
    throw ToolError(record.source, label + " is not whole: " + std::to_string(names.size()) +
                                       " of its " + std::to_string(record.files) +
                                       " files are there");
  if (NamesDigest(std::move(names)) != record.digest)
    throw ToolError(record.source, label + " holds other files than the ones it took (their "
                                           "names do not give its names_digest)");
}

// The shards of the files in the order read, each proved whole: every
// file line belongs to the summary after it.
std::vector<ShardRecord> ReadShards(const std::vector<std::string> &sources,
                                    CheckSummary &summary) {
  std::vector<ShardRecord> shards;
  for (const std::string &source : sources) {
    std::vector<std::string> names;
    ReadJsonLines(source, [&](std::size_t number, const Json &object) {
      std::string where = source + ":" + std::to_string(number);
      if (object.contains("summary")) {
        ShardRecord record = ShardOfSummary(where, object.at("summary"));
        record.source = source;
        ProveWhole(record, std::move(names));
        names.clear();
        shards.push_back(std::move(record));
        return;
      }
      CheckResult result;
      try {
        result = CheckResultOfJson(object);
      } catch (const std::exception &failure) {
        throw ToolError(where, std::string("not a file's line of calstool check --json: ") +
                                   failure.what());
      }
      names.push_back(result.file);
      CountResult(summary, result);
      if (object.contains("sha512"))
        summary.checksum_kind = "sha512";
    });
    if (!names.empty())
      throw ToolError(source, std::to_string(names.size()) +
                                  " file lines follow its last summary: a check cut short");
  }
  return shards;
}

// That shards 0..N-1 are each there once, of one N and over the same
// roots.
void ProveComplete(const std::vector<ShardRecord> &shards) {
  if (shards.empty())
    throw ToolError("merge", "no check summary in the files given");
  const ShardRecord &first = shards.front();
  std::map<uint64_t, const ShardRecord *> seen;
  for (const ShardRecord &record : shards) {
    std::string label = Label(record.shard);
    if (record.shard.count != first.shard.count)
      throw ToolError(record.source, label + " is foreign: " + Printable(first.source) +
                                         " holds " + Label(first.shard));
    if (record.roots != first.roots)
      throw ToolError(record.source, label + " is foreign: it walked " + RootsText(record.roots) +
                                         ", and " + Printable(first.source) + " walked " +
                                         RootsText(first.roots));
    auto [place, fresh] = seen.emplace(record.shard.index, &record);
    if (!fresh)
      throw ToolError(record.source, label + " is there twice: " + Printable(place->second->source) +
                                         " holds it too");
  }
  std::string missing;
  uint64_t missing_count = 0;
  for (uint64_t index = 0; index < first.shard.count; ++index) {
    if (seen.count(index) != 0)
      continue;
    if (++missing_count <= 10)
      missing += (missing.empty() ? "" : ", ") + std::to_string(index);
  }
  if (missing_count > 10)
    missing += " and " + std::to_string(missing_count - 10) + " more";
  if (missing_count > 0)
    throw ToolError("merge", (missing_count == 1 ? "shard " : "shards ") + missing + " of " +
                                 std::to_string(first.shard.count) +
                                 (missing_count == 1 ? " is" : " are") + " missing");
}

// Calls file(shard, position, object) for every file line of the shards,
// in the order read: position counts the shard's lines from 0.
void ForEachFile(const std::vector<std::string> &sources, const std::vector<ShardRecord> &shards,
                 const std::function<void(const Shard &, std::size_t, const Json &)> &file) {
  std::size_t next = 0;
  for (const std::string &source : sources) {
    std::size_t position = 0;
    ReadJsonLines(source, [&](std::size_t, const Json &object) {
      if (object.contains("summary")) {
        ++next;
        position = 0;
      } else if (next < shards.size()) {
        file(shards[next].shard, position++, object);
      }
    });
  }
}

// The summary of every shard's files, as one check of them all gives it,
// with the shards and the roots they walked.
void PrintSummary(std::FILE *out, bool json, const CheckSummary &summary,
                  const std::vector<ShardRecord> &shards) {
  const ShardRecord &first = shards.front();
  if (json) {
    Json object = CheckSummaryJson(summary);
    object["shards"] = first.shard.count;
    object["roots"] = first.roots;
    std::fprintf(out, "%s\n", JsonLine(Json{{"summary", object}}).c_str());
    return;
  }
  std::fprintf(out, "%llu shards of %s merged: %s\n",
               static_cast<unsigned long long>(first.shard.count), RootsText(first.roots).c_str(),
               CheckSummaryText(summary, summary.files).c_str());
}

// DIR/index.html over every shard's cards; each shard's check wrote its
// thumbnails into DIR/shard-K-of-N/ with --report=DIR.
void WriteMergedReport(const std::string &dir, const std::vector<std::string> &sources,
                       const std::vector<ShardRecord> &shards, const CheckSummary &summary) {
  if (!IsLocalName(dir))
    throw ToolError(dir, "a report is written to a local folder");
  std::vector<CheckResult> results;
  std::vector<std::string> thumbnails;
  ForEachFile(sources, shards, [&](const Shard &shard, std::size_t position, const Json &object) {
    std::string name = ShardFolderName(shard) + "/" + ReportThumbnailName(position);
    std::error_code error;
    bool there = fs::is_regular_file(fs::u8path(JoinedPath(LocalPath(dir), name)), error);
    results.push_back(CheckResultOfJson(object));
    thumbnails.push_back(there ? name : std::string());
  });
  OutputTarget target(Driver::Get(), dir + "/index.html", LinksAtOutputs::Replaced);
  WriteReportPage(target.OpenBytes(), results, thumbnails, summary);
  target.Commit();
}

} // namespace

int RunMerge(const CommandLine &line, std::FILE *out, std::FILE *err) {
  CheckSummary summary;
  std::vector<ShardRecord> shards = ReadShards(line.files, summary);
  ProveComplete(shards);
  for (const ShardRecord &record : shards)
    summary.seconds += record.seconds;
  if (line.json)
    ForEachFile(line.files, shards, [out](const Shard &, std::size_t, const Json &object) {
      std::fprintf(out, "%s\n", JsonLine(object).c_str());
    });
  // A CSV on standard output is the table alone: the summary goes to
  // standard error, as check's does.
  if (line.csv) {
    std::fputs(CsvRecord(kCheckCsvColumns).c_str(), out);
    ForEachFile(line.files, shards, [out](const Shard &, std::size_t, const Json &object) {
      std::fputs(CheckResultCsv(CheckResultOfJson(object)).c_str(), out);
    });
  }
  PrintSummary(line.csv ? err : out, line.json, summary, shards);
  std::fflush(out);
  if (!line.report_dir.empty()) {
    WriteMergedReport(line.report_dir, line.files, shards, summary);
  }
  return summary.damaged > 0 || summary.unsupported > 0 ? 1 : 0;
}

} // namespace calstool
