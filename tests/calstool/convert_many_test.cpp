// calstool convert --to KIND --out-dir DIR over files and folders: every
// output is the one a single convert writes, the folders are kept, a bad
// file stops nothing else, --keep-existing takes a run up again, and an
// interrupted run leaves no temporary file.
#include "bitmap.h"
#include "tool_run.h"
#include "white_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using calstool_test::RunTool;

// Every file under root, as paths relative to it with '/', sorted.
std::vector<std::string> FilesUnder(const fs::path &root) {
  std::vector<std::string> names;
  // Throws if root does not exist, so a test that may look before the tool has written anything
  // creates the folder first. Empty folders do not show in the result.
  for (const auto &entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      names.push_back(fs::relative(entry.path(), root).generic_string());
  // Directory iteration has no set order; sorting lets the tests compare with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own folder with an input tree: four CALS files at three depths, under the
// endings .cal, .cals and .ct1, and a text file that is no input. page.pbm lies outside the tree,
// as the source of two of them. Tests that need other inputs empty the tree and fill it again.
class ConvertMany : public testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir / "in" / "sub" / "deeper");
    for (const char *sample : {"drawing-a4-300dpi.cal", "floor-plan-gdal.cal"})
      fs::copy_file(std::string(RUZ_SAMPLES_DIR) + "/" + sample, dir / "in" / "sub" / sample);
    calstool_test::WriteNetpbm(dir / "page.pbm", calstool_test::PatternedPage(211, 97, 4));
    // A fatal failure in SetUp keeps the test body from running, so no test works on half a tree.
    ASSERT_EQ(RunTool(dir.path(), {"convert", "page.pbm", "in/page.cals"}).status, 0);
    // Stored with a quarter turn, so that the tests can see whether a rotation survives.
    ASSERT_EQ(
        RunTool(dir.path(), {"convert", "--rotate", "90", "page.pbm", "in/sub/deeper/turned.ct1"})
            .status,
        0);
    // A search of the folder has to pass this over: the runs below count four files, not five.
    test_support::WriteBytes(dir / "in" / "notes.txt", "not a drawing");
  }
  test_support::TempDir dir;
};

TEST_F(ConvertMany, OutputsAreThoseOfSingleConvertsInTheInputsFolders) {
  const std::vector<std::string> inputs{"page.cals", "sub/deeper/turned.ct1",
                                        "sub/drawing-a4-300dpi.cal", "sub/floor-plan-gdal.cal"};
  for (const char *kind : {"png", "tif", "pbm"}) {
    SCOPED_TRACE(kind);
    std::string out = std::string("out-") + kind;
    // Three jobs for four files, so outputs are written side by side and must still match those of
    // single runs.
    calstool_test::Run run =
        RunTool(dir.path(), {"convert", "--to", kind, "--out-dir", out, "-j", "3", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("4 files to "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("4 converted, 0 skipped (there already), 0 failed"), std::string::npos)
        << run.out;
    std::vector<std::string> expected;
    for (const std::string &input : inputs) {
      // Only the last ending is replaced: sub/deeper/turned.ct1 becomes sub/deeper/turned.png.
      std::string output = input.substr(0, input.rfind('.')) + "." + kind;
      expected.push_back(output);
      std::string single = std::string("single.") + kind;
      ASSERT_EQ(RunTool(dir.path(), {"convert", "in/" + input, single}).status, 0);
      // Compared inside EXPECT_TRUE so that a mismatch prints the name and not two whole binary
      // files.
      EXPECT_TRUE(test_support::ReadBytes(dir / out / output) ==
                  test_support::ReadBytes(dir / single))
          << output;
    }
    std::sort(expected.begin(), expected.end());
    // The whole listing is compared, so a stray or temporary file left behind fails the test as
    // well.
    EXPECT_EQ(FilesUnder(dir / out), expected);
  }
}

TEST_F(ConvertMany, ABadFileFailsAloneAndKeepExistingTakesTheRunUpAgain) {
  std::string drawing = test_support::ReadBytes(dir / "in" / "sub" / "drawing-a4-300dpi.cal");
  // Keeps the 2048-byte header whole and 1952 bytes of the coded data, so the file is recognised
  // as CALS and fails in its data.
  test_support::WriteBytes(dir / "in" / "cut.cal", drawing.substr(0, 4000));
  fs::create_directories(dir / "out" / "sub");
  // Not a PNG at all: --keep-existing goes by the file being there, not by what it holds, and any
  // rewriting would show.
  test_support::WriteBytes(dir / "out" / "sub" / "floor-plan-gdal.png", "kept as it is");

  calstool_test::Run run =
      RunTool(dir.path(), {"convert", "--to", "png", "--out-dir", "out", "--keep-existing", "in"});
  // One failure is enough for status 1, though the other files are converted. The tree's four
  // files and cut.cal make five: 3 converted, 1 skipped, 1 failed.
  EXPECT_EQ(run.status, 1);
  // One line for the bad file, as a single convert gives it.
  calstool_test::Run single = RunTool(dir.path(), {"convert", "in/cut.cal", "cut.png"});
  // Equality of the whole text also shows that the run over many files adds no line of its own to
  // stderr.
  EXPECT_EQ(run.err, single.err);
  EXPECT_NE(run.out.find("5 files to PNG under out: 3 converted, 1 skipped (there already), "
                         "1 failed"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(test_support::ReadBytes(dir / "out" / "sub" / "floor-plan-gdal.png"), "kept as it is");
  EXPECT_EQ(FilesUnder(dir / "out"),
            (std::vector<std::string>{"page.png", "sub/deeper/turned.png",
                                      "sub/drawing-a4-300dpi.png", "sub/floor-plan-gdal.png"}));

  // Without the option an output there already is written again.
  fs::remove(dir / "in" / "cut.cal");
  run = RunTool(dir.path(), {"convert", "--to", "png", "--out-dir", "out", "in"});
  // With cut.cal gone nothing fails, so the status is 0 again.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(test_support::ReadBytes(dir / "out" / "sub" / "floor-plan-gdal.png"), "kept as it is");
}

TEST_F(ConvertMany, RastersBecomeCalsAndClashingOutputsAreRefused) {
  calstool_test::Run to_png =
      calstool_test::RunShell(dir.path(), "/usr/bin/convert page.pbm in/sub/page.png");
  ASSERT_EQ(to_png.status, 0) << to_png.err;
  fs::copy_file(dir / "page.pbm", dir / "in" / "sub" / "page.pbm"); // the same output as page.png
  fs::copy_file(dir / "page.pbm", dir / "odd.name");

  // The output folder inside the input folder: its outputs are of a kind
  // the run does not take.
  calstool_test::Run run = RunTool(
      dir.path(), {"convert", "--to", "cal", "--out-dir", "in/cals", "-j", "2", "in", "odd.name"});
  // Two inputs fail, one for its clashing output and one for its ending, while page.pbm is still
  // converted.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("in/sub/page.png: its output in/cals/sub/page.cal is already that of "
                         "in/sub/page.pbm"),
            std::string::npos)
      << run.err;
  // A file named itself is taken whatever its ending, and fails as a single
  // convert fails on it.
  EXPECT_NE(run.err.find("odd.name: cannot tell the format of 'odd.name'"), std::string::npos)
      << run.err;
  // One output only: the CALS files in the tree are not taken as inputs when the output kind is
  // CALS too.
  EXPECT_EQ(FilesUnder(dir / "in" / "cals"), std::vector<std::string>{"sub/page.cal"});
  ASSERT_EQ(RunTool(dir.path(), {"convert", "in/cals/sub/page.cal", "back.pbm"}).status, 0);
  EXPECT_EQ(calstool_test::ReadNetpbm(dir / "back.pbm"),
            calstool_test::ReadNetpbm(dir / "page.pbm"));

  // Now in/cals/sub/page.cal lies in the input folder from the start. Were it taken as an input, a
  // file under in/cals/cals would appear. The clash is still there, so the status is not checked.
  run = RunTool(dir.path(),
                {"convert", "--to", "cal", "--out-dir", "in/cals", "--keep-existing", "in"});
  EXPECT_EQ(FilesUnder(dir / "in" / "cals"), std::vector<std::string>{"sub/page.cal"}) << run.err;
}

TEST_F(ConvertMany, PdfsBothWaysKeepEveryPagesCodedBytes) {
  // A PDF for each CALS input, then a CALS file for each page of those
  // PDFs and of one PDF of a set: the coded data comes back unchanged.
  calstool_test::Run run =
      RunTool(dir.path(), {"convert", "--to", "pdf", "--out-dir", "pdf", "in/sub"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesUnder(dir / "pdf"),
            (std::vector<std::string>{"deeper/turned.pdf", "drawing-a4-300dpi.pdf",
                                      "floor-plan-gdal.pdf"}));
  // The plan comes before the drawing, against the order of their names, so the pages below show
  // that a set keeps the order of the command line. It is written into pdf to be an input of the
  // next run.
  ASSERT_EQ(RunTool(dir.path(), {"convert", "in/sub/floor-plan-gdal.cal",
                                 "in/sub/drawing-a4-300dpi.cal", "pdf/set.pdf"})
                .status,
            0);
  run = RunTool(dir.path(), {"convert", "--to", "cal", "--out-dir", "cal", "-j", "2", "pdf"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Four PDFs give five files, as the set has two pages. The page number is added even where a PDF
  // has a single page.
  EXPECT_EQ(FilesUnder(dir / "cal"),
            (std::vector<std::string>{"deeper/turned-001.cal", "drawing-a4-300dpi-001.cal",
                                      "floor-plan-gdal-001.cal", "set-001.cal", "set-002.cal"}));
  // Leaves out the 2048-byte header, which need not be the same after the way through PDF.
  auto coded = [](const fs::path &cals) { return test_support::ReadBytes(cals).substr(2048); };
  const fs::path drawing = dir / "in" / "sub" / "drawing-a4-300dpi.cal";
  const fs::path plan = dir / "in" / "sub" / "floor-plan-gdal.cal";
  EXPECT_TRUE(coded(dir / "cal" / "drawing-a4-300dpi-001.cal") == coded(drawing));
  EXPECT_TRUE(coded(dir / "cal" / "floor-plan-gdal-001.cal") == coded(plan));
  EXPECT_TRUE(coded(dir / "cal" / "set-001.cal") == coded(plan));
  EXPECT_TRUE(coded(dir / "cal" / "set-002.cal") == coded(drawing));
  // The turned page keeps its bytes and its turn.
  const fs::path turned = dir / "cal" / "deeper" / "turned-001.cal";
  EXPECT_TRUE(coded(turned) == coded(dir / "in" / "sub" / "deeper" / "turned.ct1"));
  run = RunTool(dir.path(), {"info", "--json", turned.string()});
  EXPECT_NE(run.out.find("\"rotation\": 90,"), std::string::npos) << run.out;
}

TEST_F(ConvertMany, OptionsThatTheKindRulesOutAreACommandLineError) {
  const std::vector<std::vector<std::string>> lines{{"--to", "png", "--rotate", "90"},
                                                    {"--to", "tif", "--fit", "64x64"},
                                                    {"--to", "png", "--no-verify"}};
  // Taken by value, since the rest of the line is added around it: convert --to png --rotate 90
  // --out-dir out in.
  for (std::vector<std::string> arguments : lines) {
    arguments.insert(arguments.begin(), "convert");
    arguments.insert(arguments.end(), {"--out-dir", "out", "in"});
    calstool_test::Run run = RunTool(dir.path(), arguments);
    // Status 2 marks a command line error, apart from the 1 of a file that fails. It is found
    // before the output folder is made.
    EXPECT_EQ(run.status, 2) << arguments[2] << " " << arguments[3] << ": " << run.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST_F(ConvertMany, AnInterruptedRunLeavesNoTemporaryFileAndEndsByTheSignal) {
#ifdef _WIN32
  GTEST_SKIP() << "no signals on Windows; a console Ctrl-C cannot be sent to a program "
                  "that a test starts under Wine";
#else
  fs::remove_all(dir / "in");
  fs::create_directories(dir / "in");
  // About a second each as PNG: long enough to be interrupted mid-run.
  for (int i = 0; i < 6; ++i)
    test_support::WriteBytes(dir / "in" / ("white" + std::to_string(i) + ".cal"),
                             calstool_test::WhitePageCals(999999, 2000));
  // The polling below may list this folder before the child has got as far as creating it.
  fs::create_directories(dir / "out");
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // As a terminal's Ctrl-C finds it, whatever the runner set.
    ::signal(SIGINT, SIG_DFL);
    // A blocked signal stays blocked across exec, just as an ignored one stays ignored, so the
    // mask is emptied as well.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(pipe_ends[1], 1);
    ::close(pipe_ends[0]);
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 2);
    // execl returns only when it fails. _exit then ends the child without running the test
    // program's exit handlers or flushing its copied buffers.
    if (::chdir(dir.path().c_str()) == 0)
      ::execl(CALSTOOL_PATH, CALSTOOL_PATH, "convert", "--to", "png", "--out-dir", "out", "-j", "2",
              "in", static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  ::close(pipe_ends[1]);
  // The size test comes first: for a name shorter than five characters the subtraction would wrap
  // around and substr would throw.
  auto temporary_files = [&] {
    int count = 0;
    for (const std::string &name : FilesUnder(dir / "out"))
      count += name.size() > 5 && name.substr(name.size() - 5) == ".part";
    return count;
  };
  // Mid-run: a file is being written, and the run has not ended.
  int status = 0;
  bool ended_early = false;
  int writing = 0;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Ends in one of three ways: a temporary file is seen, the child has ended, or 60 seconds are
  // over. WNOHANG makes waitpid return 0 at once while the child still runs.
  while ((writing = temporary_files()) == 0 && std::chrono::steady_clock::now() < give_up) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended_early = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A child that has ended was reaped in the loop, so the test must stop here and not signal or
  // wait for that process id again.
  ASSERT_FALSE(ended_early) << "the run ended before it could be interrupted";
  ASSERT_GT(writing, 0);
  // How the run takes signals, shown should it not end by this one.
  std::string dispositions;
  {
    // Read before the signal is sent, while the process is sure to have an entry. Where there is
    // no /proc the stream does not open and the text stays empty.
    std::ifstream status_file("/proc/" + std::to_string(child) + "/status");
    for (std::string text; std::getline(status_file, text);)
      if (text.rfind("Sig", 0) == 0 || text.rfind("ShdPnd", 0) == 0 || text.rfind("State", 0) == 0)
        dispositions += text + "\n";
  }
  ASSERT_EQ(::kill(child, SIGINT), 0);
  std::string out;
  char buffer[4096];
  // Read to the end before waiting, as a child blocked on a full pipe would never exit. The end
  // comes once all write ends are closed: the parent's after the fork, the child's when it dies.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  // The process has to die by the signal itself; an exit with a status such as 130 does not pass.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << "\n" << dispositions;
  EXPECT_NE(out.find("interrupted after "), std::string::npos) << out;
  EXPECT_EQ(temporary_files(), 0);
  // What was finished is whole: the same as a single convert's.
  ASSERT_EQ(RunTool(dir.path(), {"convert", "in/white0.cal", "single.png"}).status, 0);
  // All the white pages are made alike, so one single convert serves to check whichever of them
  // were finished.
  for (const std::string &name : FilesUnder(dir / "out"))
    EXPECT_TRUE(test_support::ReadBytes(dir / "out" / name) ==
                test_support::ReadBytes(dir / "single.png"))
        << name;
#endif
}

TEST_F(ConvertMany, TheProgressLineIsShownOnATerminalOnly) {
  if (test_support::RunningUnderWine())
    GTEST_SKIP() << "no pseudo-terminal for a Windows program under Wine";
  fs::remove_all(dir / "in");
  fs::create_directories(dir / "in");
  // Long enough for the line's first drawing, a quarter of a second in.
  for (int i = 0; i < 2; ++i)
    test_support::WriteBytes(dir / "in" / ("white" + std::to_string(i) + ".cal"),
                             calstool_test::WhitePageCals(999999, 1000));
  // Quoted twice: the tool's path inside the command, then the whole command as the one argument
  // of script's -c. With -e script returns the command's own exit status, which the checks below
  // rely on.
  auto run = [&](const std::string &options) {
    std::string convert = calstool_test::Quote(CALSTOOL_PATH) +
                          " convert --to png --out-dir out -j 1 " + options + " in";
    // script gives the run a pseudo-terminal and copies what it shows.
    return calstool_test::RunShell(dir.path(), "/usr/bin/script -qfec " +
                                                   calstool_test::Quote(convert) + " /dev/null");
  };
  calstool_test::Run shown = run("");
  EXPECT_EQ(shown.status, 0) << shown.out;
  // Only the fixed parts of the line are looked for, since the counts, rates and time left depend
  // on the machine.
  EXPECT_NE(shown.out.find("/2 files, "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(" files/s, "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(" MB/s, "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(" left"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("2 converted"), std::string::npos) << shown.out;

  // Without --keep-existing both files are converted again, so this run lasts long enough for the
  // line to have been drawn.
  calstool_test::Run quiet = run("--quiet");
  EXPECT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_EQ(quiet.out.find("files/s"), std::string::npos) << quiet.out;
  // Here the output is captured without a terminal, and stderr has to stay empty even without
  // --quiet.
  calstool_test::Run piped =
      RunTool(dir.path(), {"convert", "--to", "png", "--out-dir", "out2", "-j", "1", "in"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

} // namespace
