// Runs calstool, or a peer program, as a separate process through the
// shell and keeps its exit status and what it printed.
#pragma once

#include "temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace calstool_test {

struct Run {
  int status = -1; // the exit status; 128 + N when signal N ended it
  std::string out;
  std::string err;
};

inline std::string Quote(const std::string &text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command in dir.
inline Run RunShell(const std::filesystem::path &dir, const std::string &command) {
  std::filesystem::path out = dir / ".run.out";
  std::filesystem::path err = dir / ".run.err";
  std::filesystem::path status = dir / ".run.status";
  std::string line = "cd " + Quote(dir.string()) + " && { " + command + " ; } >" +
                     Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null; echo $? >" +
                     Quote(status.string());
  Run run;
  if (std::system(line.c_str()) != 0)
    return run;
  run.out = test_support::ReadBytes(out);
  run.err = test_support::ReadBytes(err);
  run.status = std::atoi(test_support::ReadBytes(status).c_str());
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  std::filesystem::remove(status);
  return run;
}

// Runs calstool with these arguments in dir.
inline Run RunTool(const std::filesystem::path &dir, const std::vector<std::string> &arguments) {
  std::string command = Quote(CALSTOOL_PATH);
  for (const std::string &argument : arguments)
    command += " " + Quote(argument);
  return RunShell(dir, command);
}

// The files in dir other than the runner's own.
inline std::vector<std::string> FilesIn(const std::filesystem::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace calstool_test
