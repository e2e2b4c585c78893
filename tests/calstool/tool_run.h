// Runs calstool, or a peer program, as a separate process and keeps its
// exit status and what it printed.
//
// Peers (ImageMagick, GDAL) are Linux programs run through the POSIX shell.
// A Windows test program under Wine reaches them too: Wine starts a Linux
// program that CreateProcess names, so the same shell lines run there, with
// the directory's Linux path.
#pragma once

#include "temp_dir.h"
#include "wine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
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

#ifdef _WIN32
// One argument of a Windows command line, quoted as the C runtime splits it.
inline std::wstring QuoteArgument(const std::wstring &argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

inline std::string WithoutCarriageReturns(std::string text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
      plain += text[i];
  return plain;
}

// Runs the program with these arguments in dir, its output and errors
// into files, and waits for it; false when it did not start. A Linux
// program under Wine cannot be waited for: it runs on when this returns.
inline bool RunProcess(const std::filesystem::path &dir, const std::wstring &program,
                       const std::vector<std::string> &arguments,
                       const std::filesystem::path &out, const std::filesystem::path &err,
                       int &status) {
  std::wstring line = QuoteArgument(program);
  for (const std::string &argument : arguments)
    line += L" " + QuoteArgument(test_support::ToW(std::filesystem::u8path(argument)));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&inherit](const std::filesystem::path &path, DWORD access, DWORD how) {
    return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, how, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE input = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE output = open(out, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE errors = open(err, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  PROCESS_INFORMATION process{};
  // Under a heavily loaded Wine a start now and then fails before the
  // program runs at all; a few more tries tell that from a real failure.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) {
      std::fprintf(stderr, "note: starting %ls failed (error %lu); trying again\n",
                   program.c_str(), static_cast<unsigned long>(GetLastError()));
      Sleep(200);
    }
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             dir.wstring().c_str(), &startup, &process) != 0;
  }
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code))
      status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE handle : {input, output, errors})
    if (handle != INVALID_HANDLE_VALUE)
      CloseHandle(handle);
  return started;
}
#endif

// Runs a shell command in dir.
inline Run RunShell(const std::filesystem::path &dir, const std::string &command) {
  std::filesystem::path out = dir / ".run.out";
  std::filesystem::path err = dir / ".run.err";
  std::filesystem::path status = dir / ".run.status";
#ifdef _WIN32
  auto shell_path = [](const std::filesystem::path &path) {
    return test_support::UnixPathOf(path);
  };
#else
  auto shell_path = [](const std::filesystem::path &path) { return path.string(); };
#endif
  std::string line = "cd " + Quote(shell_path(dir)) + " && { " + command + " ; } >" +
                     Quote(shell_path(out)) + " 2>" + Quote(shell_path(err)) +
                     " </dev/null; echo $? >";
  Run run;
#ifdef _WIN32
  // Wine hands back no process that can be waited for: the shell's last
  // step puts the status in place, and its appearance ends the run.
  std::string written = shell_path(status) + ".tmp";
  line += Quote(written) + " && mv " + Quote(written) + " " + Quote(shell_path(status));
  std::filesystem::path spawn_out = dir / ".spawn.out";
  std::filesystem::path spawn_err = dir / ".spawn.err";
  int ignored = 0;
  if (!RunProcess(dir, test_support::DosPathOf("/bin/sh"), {"-c", line}, spawn_out, spawn_err,
                  ignored))
    return run;
  constexpr int kTimeoutMs = 240 * 1000;
  for (int waited_ms = 0; !std::filesystem::exists(status); waited_ms += 10) {
    if (waited_ms > kTimeoutMs)
      return run;
    Sleep(10);
  }
  std::filesystem::remove(spawn_out);
  std::filesystem::remove(spawn_err);
#else
  line += Quote(shell_path(status));
  if (std::system(line.c_str()) != 0)
    return run;
#endif
  run.out = test_support::ReadBytes(out);
  run.err = test_support::ReadBytes(err);
  run.status = std::atoi(test_support::ReadBytes(status).c_str());
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  std::filesystem::remove(status);
  return run;
}

// Runs a program of the build with these arguments in dir: under Wine a
// Windows program, which the Linux shell cannot start.
inline Run RunProgram(const std::filesystem::path &dir, const std::string &program,
                      const std::vector<std::string> &arguments) {
#ifdef _WIN32
  std::filesystem::path out = dir / ".run.out";
  std::filesystem::path err = dir / ".run.err";
  Run run;
  RunProcess(dir, std::filesystem::absolute(program).wstring(), arguments, out, err, run.status);
  // Lines end in CR LF on Windows; the checks compare the text.
  run.out = WithoutCarriageReturns(test_support::ReadBytes(out));
  run.err = WithoutCarriageReturns(test_support::ReadBytes(err));
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
#else
  std::string command = Quote(program);
  for (const std::string &argument : arguments)
    command += " " + Quote(argument);
  return RunShell(dir, command);
#endif
}

#ifdef CALSTOOL_PATH
// Runs calstool with these arguments in dir.
inline Run RunTool(const std::filesystem::path &dir, const std::vector<std::string> &arguments) {
  return RunProgram(dir, CALSTOOL_PATH, arguments);
}

// A run of calstool with these environment settings, its peak memory as
// GNU time measures it and how long it took.
struct MeasuredRun {
  Run run;
  long peak_kib = -1;
  std::chrono::steady_clock::duration took{};
};

inline MeasuredRun RunMeasured(const std::filesystem::path &dir,
                               const std::vector<std::pair<std::string, std::string>> &settings,
                               const std::vector<std::string> &arguments) {
  const std::filesystem::path peak = dir / ".peak";
  std::string command = "env";
  for (const auto &setting : settings)
    command += " " + Quote(setting.first + "=" + setting.second);
  command += " /usr/bin/time -o " + Quote(peak.string()) + " -f %M " + Quote(CALSTOOL_PATH);
  for (const std::string &argument : arguments)
    command += " " + Quote(argument);
  MeasuredRun measured;
  auto start = std::chrono::steady_clock::now();
  measured.run = RunShell(dir, command);
  measured.took = std::chrono::steady_clock::now() - start;
  // The last line: time puts a line about a failed status before it.
  std::ifstream lines(peak);
  for (std::string line; std::getline(lines, line);)
    measured.peak_kib = std::atol(line.c_str());
  lines.close();
  std::filesystem::remove(peak);
  return measured;
}
#endif // CALSTOOL_PATH

// A file of the source tree as calstool's argument: absolute, so that it
// names the same file from the run's directory (on Windows, on the same
// drive as the test program's).
inline std::string SourcePath(const std::string &path) {
  return std::filesystem::absolute(path).string();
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
