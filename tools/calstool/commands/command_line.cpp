/*
 * Turns argv into a CommandLine and refuses command lines that cannot be carried out. CLI11 writes
 * flags, paths and file names straight into the CommandLine, while values that need checking are
 * first held as text in Given. After the parse, the tests run in a fixed order: stray words, help
 * and version, a command's own help, then the chosen command's values and combinations. A refusal
 * raised here is a UsageError, and the parser's own parse errors are turned into one.
 * ConvertOptionsOf later picks out the part of the result that one conversion needs.
 */
#include "commands/command_line.h"

#include "commands/shard_option.h"
#include "driver/tool_error.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>

namespace calstool {

namespace {

// The limit of 100000 either way makes the cast to int lossless; callers then apply their own
// narrower range.
int ParseInteger(const std::string &text, const std::string &option) {
  errno = 0;
  char *end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test: strtol would give 0 with end on the terminator, which looks
  // like a good number. For "12x" end stops at the x, so the text is refused.
  if (text.empty() || *end != 0 || errno != 0 || value < -100000 || value > 100000)
    throw UsageError("'" + text + "' is not a whole number for " + option);
  return static_cast<int>(value);
}

uint64_t ParsePixelCount(const std::string &text) {
  errno = 0;
  char *end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull negates instead of failing, so "-1" would come back as 18446744073709551615 with
  // errno still 0; the test of the first character refuses it.
  if (text.empty() || text[0] == '-' || *end != 0 || errno != 0 || value == 0)
    throw UsageError("'" + text + "' is not a positive whole number for --max-pixels");
  return value;
}

// Never returns 0, which in CommandLine::jobs means one worker per core and so is reached only by
// leaving -j out.
unsigned ParseJobs(const std::string &text) {
  int jobs = ParseInteger(text, "-j");
  if (jobs < 1 || jobs > 1024)
    throw UsageError("-j must be between 1 and 1024");
  return static_cast<unsigned>(jobs);
}

// "WxH", each side 1 to 100000 pixels.
FitBox ParseFit(const std::string &text) {
  // Only the first x splits the text: "640x480x2" leaves "480x2" as the second side, which fails
  // the digit test.
  std::size_t x = text.find_first_of("xX");
  auto side = [&text](const std::string &part) {
    // The digit and length tests must come before std::stoi, which throws its own exceptions on
    // text without a number or out of range. Six digits give at most 999999, which fits an int.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        part.size() > 6 || std::stoi(part) < 1 || std::stoi(part) > 100000)
      throw UsageError("--fit takes WIDTHxHEIGHT in pixels, each 1 to 100000, not '" + text +
                       "'");
    return static_cast<uint32_t>(std::stoi(part));
  };
  // An empty side always throws, so this reports the missing x. Without it, npos + 1 would wrap to
  // 0 and "640" would be read as both sides, 640 by 640.
  if (x == std::string::npos)
    side("");
  return FitBox{side(text.substr(0, x)), side(text.substr(x + 1))};
}

FileKind ParseKind(const std::string &text) {
  // The added dot turns the bare word into a file name's ending, so "tif" is looked up as ".tif".
  // Text with a dot of its own is refused, since "a.tif" would otherwise be judged by its ending
  // too.
  FileKind kind = KindOfName("." + text);
  if (kind == FileKind::Unknown || text.find('.') != std::string::npos)
    throw UsageError("--to must be cal, tif, png, pbm or pdf, not '" + text + "'");
  return kind;
}

OrientationRule ParseRule(const std::string &text) {
  if (text == "relative")
    return OrientationRule::Relative;
  if (text == "absolute")
    return OrientationRule::Absolute;
  throw UsageError("--orientation-rule must be relative or absolute, not '" + text + "'");
}

// The options' texts as given; each is checked once the whole line is read,
// so that a request for help wins over a bad value.
struct Given {
  bool help = false;
  bool version = false;
  std::vector<std::string> stray; // words before any command
  bool command_help = false;
  std::vector<std::string> topic; // help's COMMAND
  // Commands that share an option share its slot here, which works because only one command can be
  // parsed in a run. One left unset leaves the default in CommandLine alone.
  std::optional<std::string> dpi, rotate, max_pixels, rule, fit, to, jobs, shard, hash;
};

// calstool's own help texts (commands/usage.h) take the place of the
// parser's: -h and --help are plain flags.
CLI::App *Command(CLI::App &app, const char *name, Given &given) {
  CLI::App *command = app.add_subcommand(name);
  command->set_help_flag();
  command->add_flag("-h,--help", given.command_help);
  return command;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char *const *argv) {
  if (argc < 2)
    throw UsageError("no command given");
  // The parser keeps references into line and given, so both must stay in place until app.parse
  // has returned.
  CommandLine line;
  Given given;
  CLI::App app("", "calstool");
  // Called without a name, this removes the parser's built-in help flag, freeing -h and --help for
  // the plain flag below.
  app.set_help_flag();
  app.add_flag("-h,--help", given.help);
  app.add_flag("--version", given.version);
  // A first word that names no command lands here instead of failing inside the parser, so it can
  // be quoted in the message below.
  app.add_option("command", given.stray);
  // One command a run: after "help", "info" is the topic, not a second command.
  app.require_subcommand(0, 1);

  CLI::App *help = Command(app, "help", given);
  help->add_option("command", given.topic);

  CLI::App *info = Command(app, "info", given);
  info->add_flag("--json", line.json);
  info->add_option("--orientation-rule", given.rule);
  info->add_option("files", line.files);

  CLI::App *convert = Command(app, "convert", given);
  convert->add_option("--dpi", given.dpi);
  convert->add_option("--rotate", given.rotate);
  convert->add_option("--max-pixels", given.max_pixels);
  convert->add_option("--orientation-rule", given.rule);
  // The leading "!" makes the flag store false when given; without it verify keeps its default of
  // true.
  convert->add_flag("!--no-verify", line.verify);
  convert->add_flag("--pdfa", line.pdfa);
  convert->add_option("--fit", given.fit);
  convert->add_option("--to", given.to);
  convert->add_option("--out-dir", line.out_dir);
  convert->add_flag("--keep-existing", line.keep_existing);
  convert->add_flag("--one-per-folder", line.one_per_folder);
  convert->add_option("-j,--jobs", given.jobs);
  convert->add_flag("-q,--quiet", line.quiet);
  convert->add_option("--shard", given.shard);
  convert->add_option("files", line.files);

  CLI::App *check = Command(app, "check", given);
  check->add_flag("--json", line.json);
  check->add_flag("--strict", line.strict);
  check->add_option("--report", line.report_dir);
  check->add_option("--orientation-rule", given.rule);
  check->add_option("-j,--jobs", given.jobs);
  check->add_flag("-q,--quiet", line.quiet);
  check->add_option("--shard", given.shard);
  check->add_flag("--csv", line.csv);
  check->add_flag("--by-content", line.by_content);
  check->add_option("--hash", given.hash);
  check->add_option("--manifest", line.manifest);
  check->add_option("--verify", line.verify_manifest);
  check->add_option("files", line.files);

  CLI::App *merge = Command(app, "merge", given);
  merge->add_flag("--json", line.json);
  merge->add_flag("--csv", line.csv);
  merge->add_option("--report", line.report_dir);
  merge->add_option("files", line.files);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &failure) {
    throw UsageError(failure.what());
  }

  // Tested before help, so an unknown command followed by --help is still reported as unknown.
  if (!given.stray.empty()) {
    const std::string &word = given.stray.front();
    throw UsageError("no such command: '" + word + "'");
  }
  if (given.help || given.version) {
    line.command = given.help ? CommandLine::Command::Help : CommandLine::Command::Version;
    return line;
  }
  if (help->parsed()) {
    line.command = CommandLine::Command::Help;
    if (given.topic.size() > 1)
      throw UsageError("help takes at most one command");
    if (!given.topic.empty()) {
      line.help_topic = given.topic.front();
      // "findings" is a help topic only; no command has that name.
      if (line.help_topic != "info" && line.help_topic != "convert" &&
          line.help_topic != "check" && line.help_topic != "merge" &&
          line.help_topic != "findings")
        throw UsageError("no such command: '" + line.help_topic + "'");
    }
    return line;
  }
  if (!info->parsed() && !convert->parsed() && !check->parsed() && !merge->parsed())
    throw UsageError("no command given");
  const char *name = info->parsed()      ? "info"
                     : convert->parsed() ? "convert"
                     : check->parsed()   ? "check"
                                         : "merge";
  // Returns before files and values are checked, so "convert -h" shows help although it names no
  // files.
  if (given.command_help) {
    line.command = CommandLine::Command::Help;
    line.help_topic = name;
    return line;
  }

  if (merge->parsed()) {
    line.command = CommandLine::Command::Merge;
    if (line.files.empty())
      throw UsageError("merge needs the JSON output of every shard's check");
    // An empty report_dir also means that no report was asked for; only the count tells that from
    // --report given an empty text. The tests of --report, --manifest and --verify under check
    // work the same way.
    if (line.report_dir.empty() && merge->count("--report") > 0)
      throw UsageError("--report needs a folder");
    if (line.json && line.csv)
      throw UsageError("--json and --csv cannot be given together: choose one");
    return line;
  }
  if (given.rule)
    line.orientation_rule = ParseRule(*given.rule);
  if (given.shard)
    line.shard = ParseShard(*given.shard, ProcessEnvironment);
  if (info->parsed()) {
    line.command = CommandLine::Command::Info;
    if (line.files.empty())
      throw UsageError("info needs at least one input file");
    return line;
  }
  if (given.jobs)
    line.jobs = ParseJobs(*given.jobs);
  if (check->parsed()) {
    line.command = CommandLine::Command::Check;
    if (line.files.empty())
      throw UsageError("check needs at least one file or folder");
    if (line.report_dir.empty() && check->count("--report") > 0)
      throw UsageError("--report needs a folder");
    if (line.json && line.csv)
      throw UsageError("--json and --csv cannot be given together: choose one");
    if (check->count("--manifest") > 0 && line.manifest.empty())
      throw UsageError("--manifest needs a file");
    if (check->count("--verify") > 0 && line.verify_manifest.empty())
      throw UsageError("--verify needs a file");
    // Without --hash, line.hash stays unset rather than becoming SHA-256, so that RunCheck can
    // take the kind from a manifest being verified and object only to a kind that was asked for.
    if (given.hash) {
      line.hash = DigestOfName(*given.hash);
      if (!line.hash)
        throw UsageError("--hash must be sha256 or sha512, not '" + *given.hash + "'");
    }
    return line;
  }
  // The other commands have all returned by now, so what follows concerns convert alone.
  line.command = CommandLine::Command::Convert;
  if (given.dpi) {
    int dpi = ParseInteger(*given.dpi, "--dpi");
    if (dpi < 1 || dpi > 9999)
      throw UsageError("--dpi must be between 1 and 9999");
    line.dpi = dpi;
  }
  if (given.max_pixels)
    line.max_pixels = ParsePixelCount(*given.max_pixels);
  if (given.rotate) {
    int degrees = ParseInteger(*given.rotate, "--rotate");
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
      throw UsageError("--rotate must be 0, 90, 180 or 270");
    line.rotate = degrees;
  }
  if (given.fit)
    line.fit = ParseFit(*given.fit);
  if (given.to)
    line.to = ParseKind(*given.to);
  // These two tests leave --to and --out-dir either both given or both absent, so the tests below
  // can look at out_dir alone to tell a run over many files from a single output.
  if (given.to && line.out_dir.empty())
    throw UsageError("--to needs --out-dir DIR, the folder the outputs go to");
  if (!line.out_dir.empty() && !given.to)
    throw UsageError("--out-dir needs --to, the kind of file to write: cal, tif, png, pbm or pdf");
  if (line.one_per_folder && (line.out_dir.empty() ||
                              (line.to != FileKind::Pdf && line.to != FileKind::Tiff)))
    throw UsageError("--one-per-folder needs --to pdf or --to tif and --out-dir DIR");
  if (line.out_dir.empty()) {
    if (given.jobs)
      throw UsageError("-j applies only with --out-dir, converting many files");
    if (line.keep_existing)
      throw UsageError("--keep-existing applies only with --out-dir, converting many files");
    if (line.shard)
      throw UsageError("--shard applies only with --out-dir, converting many files");
    if (line.files.size() < 2)
      throw UsageError("convert needs an input and an output file");
    FileKind out_kind = KindOfName(line.files.back());
    // The last name is the output, so three names mean two inputs. With exactly two names, the
    // output's kind is not judged here.
    if (line.files.size() > 2 && out_kind != FileKind::Pdf && out_kind != FileKind::Tiff)
      throw UsageError("only a PDF or TIFF output takes several inputs");
  } else if (line.files.empty()) {
    throw UsageError("convert --out-dir needs at least one input file or folder");
  }
  return line;
}

// Leaves out what concerns the run as a whole, such as jobs, shard, out_dir and one_per_folder.
// ParseCommandLine sets neither pdf_content nor page_threads, so these carry their defaults unless
// the caller changes line first.
ConvertOptions ConvertOptionsOf(const CommandLine &line) {
  ConvertOptions options;
  options.page.orientation_rule = line.orientation_rule;
  options.dpi = line.dpi;
  options.rotate = line.rotate;
  options.max_pixels = line.max_pixels;
  options.pdf_content = line.pdf_content;
  options.verify = line.verify;
  options.pdfa = line.pdfa;
  options.fit = line.fit;
  options.to = line.to;
  options.keep_existing = line.keep_existing;
  options.page_threads = line.page_threads;
  return options;
}

} // namespace calstool
