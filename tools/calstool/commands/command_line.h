// The command line: which command, its options and its files.
#pragma once

#include "archive/file_digest.h"
#include "archive/shard_selection.h"
#include "cals/header_layout.h"
#include "conversions/convert_options.h"
#include "formats/pdf_content_budget.h"
#include "io/names.h"
#include "raster/pixel_limit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace calstool {

struct CommandLine {
  enum class Command { Help, Version, Info, Convert, Check, Merge };
  Command command = Command::Help;
  std::string help_topic;    // Help: "", "info", "convert", "check", "merge" or "findings"
  bool json = false;         // info, check and merge --json
  std::optional<int> dpi;    // convert --dpi
  std::optional<int> rotate; // convert --rotate
  uint64_t max_pixels = kDefaultMaxPixels; // convert --max-pixels
  PdfContentBudget pdf_content;            // convert from PDF: each page's walk
  // info, convert and check --orientation-rule: the one rule for every
  // CALS input; none to detect it per file.
  std::optional<OrientationRule> orientation_rule;
  bool verify = true;         // convert to PDF: false for --no-verify
  bool pdfa = false;          // convert to PDF: --pdfa, PDF/A-1b
  std::optional<FitBox> fit;  // convert --fit WxH
  // Many files at once. convert --to and --out-dir (always given
  // together): every input becomes a file of that kind under the folder.
  FileKind to = FileKind::Unknown;
  std::string out_dir;
  bool keep_existing = false; // convert --keep-existing
  // convert --one-per-folder (with --to pdf or tif): one file of many pages
  // for each folder, in place of one for each input.
  bool one_per_folder = false;
  unsigned jobs = 0;          // convert and check -j: 0 for one per core
  // The threads one file's own work may use (a PNG's deflate): 0 for one
  // per core. A many-file run gives each file one, its workers being the
  // cores' share.
  unsigned page_threads = 0;
  bool strict = false;        // check --strict
  std::string report_dir;     // check and merge --report
  // check and many-file convert --shard: the share of the files taken.
  std::optional<Shard> shard;
  bool csv = false;           // check and merge --csv: a CSV table on standard output
  bool by_content = false;    // check --by-content: a folder's files by what they hold
  std::optional<DigestKind> hash; // check --hash; the checksum is SHA-256 without it
  std::string manifest;       // check --manifest: the BagIt manifest to write
  std::string verify_manifest; // check --verify: the manifest to check against
  bool quiet = false;         // convert and check --quiet: no progress line
  // info and check: the inputs; merge: the JSON of the shards' checks. convert: the inputs and, without
  // --out-dir, the output last.
  std::vector<std::string> files;
};

// Throws UsageError for a command line that cannot be carried out.
CommandLine ParseCommandLine(int argc, const char *const *argv);

// What line asks of each conversion. Local outputs write through links;
// a run into a folder of its own sets its options' links_at_outputs.
ConvertOptions ConvertOptionsOf(const CommandLine &line);

} // namespace calstool
