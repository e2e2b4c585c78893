#include "commands/command_line.h"

#include "driver/tool_error.h"

#include <cerrno>
#include <cstdlib>

namespace calstool {

namespace {

int ParseInteger(const std::string &text, const std::string &option) {
  errno = 0;
  char *end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || errno != 0 || value < -100000 || value > 100000)
    throw UsageError("'" + text + "' is not a whole number for " + option);
  return static_cast<int>(value);
}

// "--name=value" or "--name value": the value, consuming the next
// argument when needed.
std::string OptionValue(const std::string &argument, const std::string &name, int argc,
                        const char *const *argv, int &i) {
  if (argument.size() > name.size() && argument[name.size()] == '=')
    return argument.substr(name.size() + 1);
  if (i + 1 >= argc)
    throw UsageError("option " + name + " needs a value");
  return argv[++i];
}

bool HasPrefix(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0 &&
         (text.size() == prefix.size() || text[prefix.size()] == '=');
}

} // namespace

CommandLine ParseCommandLine(int argc, const char *const *argv) {
  CommandLine line;
  if (argc < 2)
    throw UsageError("no command given");
  std::string command = argv[1];
  if (command == "-h" || command == "--help") {
    line.command = CommandLine::Command::Help;
    return line;
  }
  if (command == "--version") {
    line.command = CommandLine::Command::Version;
    return line;
  }
  if (command == "help") {
    line.command = CommandLine::Command::Help;
    if (argc > 3)
      throw UsageError("help takes at most one command");
    if (argc == 3) {
      line.help_topic = argv[2];
      if (line.help_topic != "info" && line.help_topic != "convert")
        throw UsageError("no such command: '" + line.help_topic + "'");
    }
    return line;
  }
  if (command == "info")
    line.command = CommandLine::Command::Info;
  else if (command == "convert")
    line.command = CommandLine::Command::Convert;
  else if (!command.empty() && command[0] == '-')
    throw UsageError("unknown option '" + command + "'");
  else
    throw UsageError("no such command: '" + command + "'");

  bool convert = line.command == CommandLine::Command::Convert;
  bool options_done = false;
  for (int i = 2; i < argc; ++i) {
    std::string argument = argv[i];
    if (options_done || argument.empty() || argument[0] != '-' || argument == "-") {
      line.files.push_back(argument);
    } else if (argument == "--") {
      options_done = true;
    } else if (argument == "-h" || argument == "--help") {
      line.help_topic = command;
      line.command = CommandLine::Command::Help;
      return line;
    } else if (!convert && argument == "--json") {
      line.json = true;
    } else if (convert && HasPrefix(argument, "--dpi")) {
      int dpi = ParseInteger(OptionValue(argument, "--dpi", argc, argv, i), "--dpi");
      if (dpi < 1 || dpi > 9999)
        throw UsageError("--dpi must be between 1 and 9999");
      line.dpi = dpi;
    } else if (convert && HasPrefix(argument, "--max-pixels")) {
      std::string text = OptionValue(argument, "--max-pixels", argc, argv, i);
      errno = 0;
      char *end = nullptr;
      unsigned long long value = std::strtoull(text.c_str(), &end, 10);
      if (text.empty() || text[0] == '-' || *end != 0 || errno != 0 || value == 0)
        throw UsageError("'" + text + "' is not a positive whole number for --max-pixels");
      line.max_pixels = value;
    } else if (convert && HasPrefix(argument, "--rotate")) {
      int degrees = ParseInteger(OptionValue(argument, "--rotate", argc, argv, i), "--rotate");
      if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
        throw UsageError("--rotate must be 0, 90, 180 or 270");
      line.rotate = degrees;
    } else {
      throw UsageError("unknown option '" + argument + "' for " + command);
    }
  }
  if (line.command == CommandLine::Command::Info && line.files.empty())
    throw UsageError("info needs at least one input file");
  if (convert && line.files.size() != 2)
    throw UsageError("convert needs exactly one input and one output file");
  return line;
}

} // namespace calstool
