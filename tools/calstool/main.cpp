// calstool: the command-line host of the CALS driver.
#include "commands/check.h"
#include "commands/command_line.h"
#include "commands/convert.h"
#include "commands/info.h"
#include "commands/merge.h"
#include "driver/tool_error.h"
#include "commands/usage.h"
#include "commands/versions.h"
#include "io/interrupts.h"
#include "driver/wide_text.h"
#include "raster/page_memory.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// Runs the one command the arguments name and gives the exit status: 2 for a usage error, 1 for
// the other failures caught here, otherwise what the command returned.
int Run(const std::vector<std::string> &arguments) {
  using namespace calstool;
  InstallInterruptHandlers();
  ReturnPageBuffersToSystem();
  // These pointers borrow the characters of arguments, which must stay unchanged while argv is in
  // use. No null pointer closes the list, so the parser has to go by the count.
  std::vector<const char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(argument.c_str());
  try {
    CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    switch (line.command) {
    case CommandLine::Command::Help:
      std::fputs(HelpText(line.help_topic).c_str(), stdout);
      return 0;
    case CommandLine::Command::Version:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandLine::Command::Info: return RunInfo(line, stdout, stderr);
    case CommandLine::Command::Convert: return RunConvert(line, stdout, stderr);
    case CommandLine::Command::Check: return RunCheck(line, stdout, stderr);
    case CommandLine::Command::Merge: return RunMerge(line, stdout, stderr);
    }
  } catch (const UsageError &failure) {
    std::fprintf(stderr, "calstool: %s (%s)\n", failure.what(), kSeeHelp);
    return 2;
  } catch (const ToolError &failure) {
    std::fprintf(stderr, "calstool: %s\n", failure.what());
    return 1;
  } catch (const std::bad_alloc &) {
    // bad_alloc is a std::exception as well, so this handler has to stand before the general one
    // to be reached.
    std::fputs("calstool: out of memory\n", stderr);
    return 1;
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "calstool: %s\n", failure.what());
    return 1;
  }
  // Reached only when command matches none of the cases, because each case and each handler
  // returns.
  return 1;
}

} // namespace

#ifdef _WIN32
// Windows hands the arguments over as UTF-16; names go on as UTF-8.
int wmain(int argc, wchar_t **argv) {
  // The program's name at index 0 is kept, so Run gets the same layout here as from main.
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i)
    arguments.push_back(calstool::Utf8FromWide(argv[i]));
  return Run(arguments);
}
#else
int main(int argc, char **argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
