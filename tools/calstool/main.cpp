// calstool: the command-line host of the CALS driver.
#include "command_line.h"
#include "convert.h"
#include "driver.h"
#include "info.h"
#include "tool_error.h"
#include "usage.h"

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char **argv) {
  using namespace calstool;
  try {
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.command) {
    case CommandLine::Command::Help:
      std::fputs(HelpText(line.help_topic).c_str(), stdout);
      return 0;
    case CommandLine::Command::Version:
      std::printf("calstool %s\n", CALSTOOL_VERSION);
      std::printf("CALS driver version %d\n", Driver::Get().version());
      return 0;
    case CommandLine::Command::Info: return RunInfo(line, stdout, stderr);
    case CommandLine::Command::Convert: RunConvert(line); return 0;
    }
  } catch (const UsageError &failure) {
    std::fprintf(stderr, "calstool: %s (%s)\n", failure.what(), kSeeHelp);
    return 2;
  } catch (const ToolError &failure) {
    std::fprintf(stderr, "calstool: %s\n", failure.what());
    return 1;
  } catch (const std::bad_alloc &) {
    std::fputs("calstool: out of memory\n", stderr);
    return 1;
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "calstool: %s\n", failure.what());
    return 1;
  }
  return 1;
}
