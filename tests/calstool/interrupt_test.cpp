// An interrupted conversion (SIGINT, SIGTERM, SIGHUP) ends by that signal,
// leaves no temporary file and keeps the file it was to replace.
#include "tool_run.h"
#include "white_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// The size of the first temporary file in dir, or -1 while there is none.
long long TemporarySize(const std::filesystem::path &dir) {
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".part")
      return static_cast<long long>(entry.file_size());
  return -1;
}

pid_t StartConversion(const std::filesystem::path &dir) {
  pid_t child = ::fork();
  if (child == 0) {
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    if (::chdir(dir.c_str()) == 0)
      ::execl(CALSTOOL_PATH, CALSTOOL_PATH, "convert", "white.cal", "out.png",
              static_cast<char *>(nullptr));
    ::_exit(127);
  }
  return child;
}
#endif

TEST(Interrupts, ASignalMidRunLeavesNothingBehindAndEndsTheRunByThatSignal) {
#ifdef _WIN32
  GTEST_SKIP() << "no signals on Windows; a console Ctrl-C cannot be sent to a program "
                  "that a test starts under Wine";
#else
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    test_support::TempDir dir;
    // About a second to write as PNG: long enough to be interrupted.
    test_support::WriteBytes(dir / "white.cal", calstool_test::WhitePageCals(999999, 2000));
    test_support::WriteBytes(dir / "out.png", "precious");
    pid_t child = StartConversion(dir.path());
    ASSERT_GT(child, 0);

    // Mid-run: the temporary file has taken its first bytes.
    int status = 0;
    bool ended_early = false;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TemporarySize(dir.path()) <= 0 && std::chrono::steady_clock::now() < give_up) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        ended_early = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(ended_early) << "the run ended before it could be interrupted";
    ASSERT_GT(TemporarySize(dir.path()), 0);
    ASSERT_EQ(::kill(child, signal_number), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(test_support::ReadBytes(dir / "out.png"), "precious");
    EXPECT_EQ(calstool_test::FilesIn(dir.path()),
              (std::vector<std::string>{"out.png", "white.cal"}));
  }
#endif
}

} // namespace
