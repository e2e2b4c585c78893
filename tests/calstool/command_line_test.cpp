// The command line and the names on it.
#include "commands/command_line.h"
#include "io/names.h"
#include "driver/tool_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using calstool::CommandLine;
using calstool::FileKind;

// Checks in process, without starting the tool, how argument lists become a CommandLine, how file
// names are sorted by kind and by whether they are local, and how a ToolError words its message.
// The parsing tests go through Parse, which puts a program name in front of the arguments and
// passes a count and pointers as main would get them. A list that parses is judged by the fields
// of the result, one that does not by the UsageError it throws. The name and error tests call
// their functions directly.
CommandLine Parse(std::vector<std::string> arguments) {
  // Has to come before the pointers are gathered: inserting moves the strings, and a c_str() taken
  // earlier could dangle.
  arguments.insert(arguments.begin(), "calstool");
  // The pointers borrow from arguments, so they hold only until Parse returns. No null pointer
  // closes the array; {"info"} gives a count of 2.
  std::vector<const char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(argument.c_str());
  return calstool::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, ReadsCommandsOptionsAndFiles) {
  CommandLine info = Parse({"info", "--json", "a.cal", "b.cal"});
  EXPECT_EQ(info.command, CommandLine::Command::Info);
  EXPECT_TRUE(info.json);
  EXPECT_EQ(info.files, (std::vector<std::string>{"a.cal", "b.cal"}));

  // A value may follow '=' or stand as the next argument, and options may stand between files: 90
  // is taken as the rotation, not as a third file.
  CommandLine convert = Parse({"convert", "in.png", "--dpi=200", "--rotate", "90", "out.cal"});
  EXPECT_EQ(convert.command, CommandLine::Command::Convert);
  EXPECT_EQ(convert.dpi, 200);
  EXPECT_EQ(convert.rotate, 90);
  EXPECT_EQ(convert.files, (std::vector<std::string>{"in.png", "out.cal"}));

  CommandLine ruled = Parse({"convert", "--orientation-rule", "absolute", "--max-pixels=1000",
                             "in.cal", "out.png"});
  EXPECT_EQ(ruled.orientation_rule, calstool::OrientationRule::Absolute);
  EXPECT_EQ(ruled.max_pixels, 1000u);
  EXPECT_EQ(Parse({"info", "--orientation-rule=relative", "a.cal"}).orientation_rule,
            calstool::OrientationRule::Relative);
  // Without the option the rule stays empty instead of naming one of the two rules.
  EXPECT_EQ(info.orientation_rule, std::nullopt);
  EXPECT_EQ(convert.max_pixels, calstool::kDefaultMaxPixels);

  // After "--" a leading dash no longer marks an option.
  CommandLine dashed = Parse({"convert", "--", "-in.cal", "out.png"});
  EXPECT_EQ(dashed.files, (std::vector<std::string>{"-in.cal", "out.png"}));

  // More than one input goes with a PDF output; the same shape ending in c.png is among the
  // refused lines below.
  CommandLine set = Parse({"convert", "a.cal", "b.cal", "--no-verify", "set.pdf"});
  EXPECT_FALSE(set.verify);
  EXPECT_EQ(set.files.size(), 3u);
  EXPECT_TRUE(convert.verify);

  // With --to and --out-dir every file is an input, so the last name is not taken for an output.
  CommandLine many = Parse({"convert", "--to", "pdf", "--out-dir=out", "-j", "3",
                            "--keep-existing", "-q", "--fit=200x150", "in", "b.cal"});
  EXPECT_EQ(many.to, FileKind::Pdf);
  EXPECT_EQ(many.out_dir, "out");
  EXPECT_EQ(many.jobs, 3u);
  EXPECT_TRUE(many.keep_existing);
  EXPECT_TRUE(many.quiet);
  ASSERT_TRUE(many.fit.has_value());
  EXPECT_EQ(many.fit->width, 200u);
  EXPECT_EQ(many.fit->height, 150u);
  EXPECT_EQ(many.files, (std::vector<std::string>{"in", "b.cal"}));
  // 0 means that no job count was given; "-j 0" itself is refused.
  EXPECT_EQ(convert.jobs, 0u);

  CommandLine check = Parse({"check", "--json", "--strict", "--report", "rep", "--jobs=8", "d"});
  EXPECT_EQ(check.command, CommandLine::Command::Check);
  EXPECT_TRUE(check.json);
  EXPECT_TRUE(check.strict);
  EXPECT_EQ(check.report_dir, "rep");
  EXPECT_EQ(check.jobs, 8u);
  EXPECT_EQ(check.files, (std::vector<std::string>{"d"}));

  // The index counts from 0 and stays below the count: 0/2 is accepted here, 1/1 is refused below.
  CommandLine shard = Parse({"check", "--shard=2/5", "d"});
  ASSERT_TRUE(shard.shard.has_value());
  EXPECT_EQ(shard.shard->index, 2u);
  EXPECT_EQ(shard.shard->count, 5u);
  EXPECT_TRUE(Parse({"convert", "--to=pdf", "--out-dir=o", "--shard", "0/2", "d"}).shard);

  CommandLine merge = Parse({"merge", "--json", "--report=rep", "a.json", "b.json"});
  EXPECT_EQ(merge.command, CommandLine::Command::Merge);
  EXPECT_TRUE(merge.json);
  EXPECT_EQ(merge.report_dir, "rep");
  EXPECT_EQ(merge.files, (std::vector<std::string>{"a.json", "b.json"}));
}

TEST(CommandLine, HelpForTheToolAndEachCommand) {
  EXPECT_EQ(Parse({"--help"}).command, CommandLine::Command::Help);
  EXPECT_EQ(Parse({"-h"}).help_topic, "");
  EXPECT_EQ(Parse({"help", "convert"}).help_topic, "convert");
  // A late --help still turns the command into Help and keeps the command's name as the topic.
  CommandLine after = Parse({"info", "x.cal", "--help"});
  EXPECT_EQ(after.command, CommandLine::Command::Help);
  EXPECT_EQ(after.help_topic, "info");
  // Help wins over a value that would be refused.
  EXPECT_EQ(Parse({"convert", "--dpi=0", "-h"}).help_topic, "convert");
  EXPECT_EQ(Parse({"--version"}).command, CommandLine::Command::Version);
}

TEST(CommandLine, RefusesWhatCannotBeCarriedOut) {
  // Many of these are an accepted line with one thing changed: an option the command does not
  // take, a value out of range or not a number, an option given twice, or --to without --out-dir.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"--verbose"},
      {"help", "frobnicate"},
      {"info"},
      {"info", "--dpi=300", "a.cal"},
      {"convert", "a.cal"},
      {"convert", "a.cal", "b.png", "c.png"},
      {"convert", "a.png", "b.cal", "--rotate=45"},
      {"convert", "a.png", "b.cal", "--rotate=ninety"},
      {"convert", "a.png", "b.cal", "--dpi=0"},
      {"convert", "a.png", "b.cal", "--dpi", "10000"},
      {"convert", "a.png", "b.cal", "--dpi"},
      {"convert", "a.cal", "b.png", "--json"},
      {"convert", "a.cal", "b.png", "--dpi=200", "--dpi=300"},
      {"info", "--orientation-rule=sideways", "a.cal"},
      {"info", "--orientation-rule", "a.cal"},
      {"convert", "a.cal", "b.png", "--max-pixels=0"},
      {"convert", "a.cal", "b.png", "--max-pixels=-5"},
      {"convert", "a.cal", "b.png", "--max-pixels=lots"},
      {"help", "info", "convert"},
      {"frobnicate", "info", "a.cal"},
      {"convert", "--to=png", "a.cal"},
      {"convert", "--out-dir=d", "a.cal"},
      {"convert", "--to=gif", "--out-dir=d", "a.cal"},
      {"convert", "--to=png", "--out-dir=d"},
      {"convert", "-j", "4", "a.cal", "b.png"},
      {"convert", "--keep-existing", "a.cal", "b.png"},
      {"convert", "--to=png", "--out-dir=d", "-j", "0", "a.cal"},
      {"convert", "a.cal", "b.png", "--fit=100"},
      {"convert", "a.cal", "b.png", "--fit=0x10"},
      {"convert", "a.cal", "b.png", "--fit=10x-1"},
      {"check"},
      {"check", "--dpi=300", "a.cal"},
      {"check", "--shard=1/1", "d"},
      {"check", "--shard", "d"},
      {"convert", "--shard=0/2", "a.cal", "b.png"},
      {"info", "--shard=0/2", "a.cal"},
      {"merge"},
      {"merge", "--report", "", "a.json"},
      {"merge", "--strict", "a.json"},
  };
  // Another exception type fails the check too. EXPECT lets the loop go on, and the printed list
  // tells which line was at fault.
  for (const auto &arguments : bad)
    EXPECT_THROW(Parse(arguments), calstool::UsageError) << testing::PrintToString(arguments);
}

TEST(Names, FormatComesFromTheEnding) {
  // Case does not matter, and the ending is sought in the last path component only:
  // dir.cal/noending has none. A URL's query and fragment are left out, so sheet.cal?rev=3#top
  // counts as .cal.
  const std::vector<std::pair<std::string, FileKind>> cases = {
      {"page.cal", FileKind::Cals},
      {"PAGE.CALS", FileKind::Cals},
      {"dir.v2/page.ct1", FileKind::Cals},
      {"scan.tif", FileKind::Tiff},
      {"scan.TIFF", FileKind::Tiff},
      {"out.png", FileKind::Png},
      {"out.pbm", FileKind::Pbm},
      {"out.jpg", FileKind::Unknown},
      {"dir.cal/noending", FileKind::Unknown},
      {"trailingdot.", FileKind::Unknown},
      {"https://host/a/sheet.cal?rev=3#top", FileKind::Cals},
      {"mem:scratch.png", FileKind::Png},
  };
  for (const auto &[name, kind] : cases)
    EXPECT_EQ(calstool::KindOfName(name), kind) << name;
}

TEST(Names, LocalNamesAndOthers) {
  for (const char *local : {"page.cal", "/tmp/page.cal", "file:///tmp/page.cal", "FILE://page.cal",
                            "C:\\drawings\\page.cal", "dir/a:b.cal", "1x:odd.cal"})
    EXPECT_TRUE(calstool::IsLocalName(local)) << local;
  for (const char *other :
       {"http://host/page.cal", "https://host/p.cal", "ftp://host/p.cal", "mem:page.cal"})
    EXPECT_FALSE(calstool::IsLocalName(other)) << other;
  EXPECT_EQ(calstool::LocalPath("file:///tmp/page.cal"), "/tmp/page.cal");
  EXPECT_EQ(calstool::LocalPath("/tmp/page.cal"), "/tmp/page.cal");
}

TEST(ToolError, NamesTheDriversCodeByNameAndNumber) {
  // With a code, its name and number follow in brackets; without one the brackets are left out.
  calstool::ToolError failure("in.cal", "not a CALS file", -4453);
  EXPECT_STREQ(failure.what(), "in.cal: not a CALS file (ERR_BAD_FILE, -4453)");
  EXPECT_STREQ(calstool::ToolError("in.cal", "damaged").what(), "in.cal: damaged");
}

} // namespace
