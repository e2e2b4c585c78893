// Outputs placed to do harm, and many-file runs laid out to lose work: an
// output that is an input (by a link, a hard link or another spelling) is
// refused before anything is read; links in an output folder are replaced,
// never written through; a document's page names take part in the clash
// check; the output folder may be an input folder; a TIFF of several pages
// is all of its pages; an interrupt stops at the page it came in; and
// --keep-existing clears the temporary files a killed run left. Each case
// checks the exit code, the lines on standard error, that no input or file
// outside the outputs changed, and that no temporary file is left.
#include "bitmap.h"
#include "tool_run.h"
#include "white_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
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
using calstool_test::RunShell;
using calstool_test::RunTool;
using test_support::ReadBytes;
using test_support::WriteBytes;

// Every entry under root, not following links: a file's bytes, a link's
// target, or a folder's mark, by the path relative to root with '/'.
using Tree = std::map<std::string, std::string>;

Tree TreeOf(const fs::path &root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string name = it->path().lexically_relative(root).generic_string();
    if (name.rfind(".run.", 0) == 0)
      continue; // the runner's own
    if (it->is_symlink())
      tree[name] = "link to " + fs::read_symlink(it->path()).generic_string();
    else if (it->is_directory())
      tree[name] = "folder";
    else
      tree[name] = ReadBytes(it->path());
  }
  return tree;
}

// The entries of after that are not in before, or differ from it; and
// whether every entry of before is still there.
Tree Changed(const Tree &before, const Tree &after) {
  Tree changed;
  for (const auto &[name, content] : after) {
    auto old = before.find(name);
    if (old == before.end() || old->second != content)
      changed[name] = content;
  }
  for (const auto &[name, content] : before)
    if (after.count(name) == 0)
      changed[name] = "(removed)";
  return changed;
}

std::vector<std::string> NamesOf(const Tree &tree) {
  std::vector<std::string> names;
  for (const auto &entry : tree)
    names.push_back(entry.first);
  return names;
}

bool IsTemporary(const std::string &name) {
  return name.find(".calstool-") != std::string::npos && name.size() > 5 &&
         name.compare(name.size() - 5, 5, ".part") == 0;
}

std::vector<std::string> TemporariesIn(const Tree &tree) {
  std::vector<std::string> names;
  for (const auto &entry : tree)
    if (IsTemporary(entry.first))
      names.push_back(entry.first);
  return names;
}

const std::string kDrawing =
    calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/drawing-a4-300dpi.cal");
const std::string kPlan =
    calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");

class HostileOutputs : public testing::Test {
protected:
  void ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << testing::PrintToString(arguments) << ": " << run.err;
  }
  // A run of calstool that must leave every file of the tree as it was but
  // for the names in changed_names, with no temporary file.
  calstool_test::Run RunChanging(const std::vector<std::string> &arguments,
                                 const std::vector<std::string> &changed_names) {
    Tree before = TreeOf(dir.path());
    calstool_test::Run run = RunTool(dir.path(), arguments);
    Tree after = TreeOf(dir.path());
    EXPECT_EQ(NamesOf(Changed(before, after)), changed_names)
        << testing::PrintToString(arguments) << ": " << run.err;
    EXPECT_EQ(TemporariesIn(after), std::vector<std::string>());
    return run;
  }
  // A PNG of a patterned page made by ImageMagick, the peer.
  void WritePng(const std::string &name, uint32_t seed) {
    calstool_test::WriteNetpbm(dir / "page.pbm", calstool_test::PatternedPage(64, 40, seed));
    calstool_test::Run run =
        RunShell(dir.path(), "/usr/bin/convert page.pbm " + calstool_test::Quote(name));
    ASSERT_EQ(run.status, 0) << run.err;
    fs::remove(dir / "page.pbm");
  }
  test_support::TempDir dir;
};

// A single convert onto one of its inputs: by another spelling of the name,
// a symbolic link or a hard link, and for a PDF of several inputs, any of
// them. Each is refused before anything is read, and the input stays.
TEST_F(HostileOutputs, ASingleConvertOntoItsInputIsRefused) {
  fs::copy_file(kDrawing, dir / "a.cal");
  fs::copy_file(kPlan, dir / "b.cal");
  struct Case {
    const char *label;
    std::function<void(const fs::path &)> make;
    std::vector<std::string> arguments;
    std::string says;
  } cases[] = {
      {"another spelling",
       [](const fs::path &) {},
       {"convert", "a.cal", "./a.cal"},
       "calstool: ./a.cal: is the same file as the input a.cal: an input is never written over\n"},
#ifndef _WIN32
      {"symbolic link",
       [](const fs::path &d) { fs::create_symlink("a.cal", d / "out.png"); },
       {"convert", "a.cal", "out.png"},
       "calstool: out.png: is the same file as the input a.cal: an input is never written over\n"},
      {"hard link",
       [](const fs::path &d) { fs::create_hard_link(d / "b.cal", d / "b.pdf"); },
       {"convert", "b.cal", "b.pdf"},
       "calstool: b.pdf: is the same file as the input b.cal: an input is never written over\n"},
      {"second input of a PDF",
       [](const fs::path &d) { fs::create_symlink("b.cal", d / "set.pdf"); },
       {"convert", "a.cal", "b.cal", "set.pdf"},
       "calstool: set.pdf: is the same file as the input b.cal: an input is never written over\n"},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    c.make(dir.path());
    calstool_test::Run run = RunChanging(c.arguments, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.says);
  }
  // A link that leads elsewhere is still written through.
#ifndef _WIN32
  WriteBytes(dir / "target.png", "old");
  fs::create_symlink("target.png", dir / "elsewhere.png");
  calstool_test::Run through = RunChanging({"convert", "a.cal", "elsewhere.png"}, {"target.png"});
  EXPECT_EQ(through.status, 0) << through.err;
#endif
}

TEST_F(HostileOutputs, ASingleConvertOfAManyPageTiffIsRefusedWithTheHint) {
  ToolOk({"convert", kDrawing, "one.tif"});
  ToolOk({"convert", kPlan, "two.tif"});
  ASSERT_EQ(RunShell(dir.path(), "/usr/bin/tiffcp one.tif two.tif both.tif").status, 0);
  calstool_test::Run run = RunChanging({"convert", "both.tif", "both.cal"}, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "calstool: both.tif: the TIFF has 2 pages; give --to cal --out-dir DIR to "
                     "write a CALS file for each\n");
}

#ifndef _WIN32
// Links found in the output folder: a link at an output's place (to
// another input, or to a file outside) is replaced by the new file; a hard
// link of an input is refused; a folder that is a link is not written into.
TEST_F(HostileOutputs, LinksInTheOutputFolderAreNeverWrittenThrough) {
  fs::create_directories(dir / "in" / "sub");
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "elsewhere");
  fs::copy_file(kDrawing, dir / "in" / "a.cal");
  fs::copy_file(kPlan, dir / "in" / "b.cal");
  fs::copy_file(kPlan, dir / "in" / "c.cal");
  fs::copy_file(kPlan, dir / "in" / "sub" / "d.cal");
  fs::copy_file(kPlan, dir / "in" / "e.cal");
  WriteBytes(dir / "outside.txt", "not the run's");
  WriteBytes(dir / "outside-too.txt", "not the run's either");
  fs::create_symlink("../in/b.cal", dir / "out" / "a.png");    // onto another input
  fs::create_symlink("../outside.txt", dir / "out" / "b.png"); // onto a file outside
  fs::create_hard_link(dir / "in" / "a.cal", dir / "out" / "c.png");
  fs::create_directory_symlink("../elsewhere", dir / "out" / "sub");
  fs::create_hard_link(dir / "outside-too.txt", dir / "out" / "e.png");

  calstool_test::Run run = RunChanging({"convert", "--to", "png", "--out-dir", "out", "in"},
                                       {"out/a.png", "out/b.png", "out/e.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "calstool: in/c.cal: its output out/c.png is the input in/a.cal: an input "
                     "is never written over\n"
                     "calstool: in/sub/d.cal: its output folder out/sub is a symbolic link: "
                     "outputs go into folders below out only\n");
  for (const char *name : {"a.png", "b.png", "e.png"}) {
    EXPECT_FALSE(fs::is_symlink(dir / "out" / name)) << name;
    EXPECT_EQ(fs::hard_link_count(dir / "out" / name), 1u) << name;
    EXPECT_EQ(ReadBytes(dir / "out" / name).substr(0, 4), "\x89PNG") << name;
  }
}

TEST_F(HostileOutputs, LinksInAReportFolderAreNeverWrittenThrough) {
  fs::create_directories(dir / "report");
  fs::copy_file(kDrawing, dir / "a.cal");
  WriteBytes(dir / "outside.html", "not the report's");
  fs::create_symlink("../outside.html", dir / "report" / "index.html");
  calstool_test::Run run =
      RunChanging({"check", "--report", "report", "a.cal"},
                  {"report/index.html", "report/thumbnails", "report/thumbnails/00000.png"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::is_symlink(dir / "report" / "index.html"));

  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / "linked");
  fs::create_directory_symlink("../elsewhere", dir / "linked" / "thumbnails");
  run = RunChanging({"check", "--report", "linked", "a.cal"}, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "calstool: linked: its folder thumbnails is a symbolic link: a report is "
                     "written into its own folder only\n");
}
#endif

// The names of a document's pages are those checked for clashes: a.pdf's
// first page clashes with a-001.png, which comes first and keeps its name;
// b.pdf and b.png do not clash, since nothing writes b.cal but b.png; a
// TIFF of several pages is paged as a PDF is.
TEST_F(HostileOutputs, PageNamesTakePartInTheClashCheck) {
  fs::create_directories(dir / "in");
  ToolOk({"convert", kDrawing, kPlan, "in/a.pdf"});
  ToolOk({"convert", kDrawing, kPlan, "in/b.pdf"});
  ToolOk({"convert", kDrawing, "one.tif"});
  ToolOk({"convert", kPlan, "two.tif"});
  ASSERT_EQ(RunShell(dir.path(), "/usr/bin/tiffcp one.tif two.tif in/t.tif").status, 0);
  WritePng("in/a-001.png", 1);
  WritePng("in/b.png", 2);
  WritePng("in/t-002.png", 3);

  calstool_test::Run run = RunChanging(
      {"convert", "--to", "cal", "--out-dir", "out", "-j", "3", "in"},
      {"out", "out/a-001.cal", "out/b-001.cal", "out/b-002.cal", "out/b.cal", "out/t-002.cal"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "calstool: in/a.pdf: its output out/a-001.cal is already that of "
                     "in/a-001.png (left to it)\n"
                     "calstool: in/t.tif: its output out/t-002.cal is already that of "
                     "in/t-002.png (left to it)\n");
  EXPECT_NE(run.out.find("6 files to CALS under out: 4 converted, 0 skipped (there already), "
                         "2 failed"),
            std::string::npos)
      << run.out;
  // The names kept are the first inputs' pages.
  ToolOk({"convert", "in/a-001.png", "single.cal"});
  EXPECT_TRUE(ReadBytes(dir / "out" / "a-001.cal") == ReadBytes(dir / "single.cal"));
}

// Each page of a TIFF to its own file, as a single convert writes the page
// that libtiff's tiffsplit cuts out; a page that cannot be read fails
// alone, the first too.
TEST_F(HostileOutputs, EveryPageOfATiffIsWritten) {
  ToolOk({"convert", kDrawing, "one.tif"});
  ToolOk({"convert", kPlan, "three.tif"});
  calstool_test::Run rgb =
      RunShell(dir.path(), "/usr/bin/convert -size 16x8 xc:red -type TrueColor -depth 8 rgb.tif");
  ASSERT_EQ(rgb.status, 0) << rgb.err;
  fs::create_directories(dir / "in");
  ASSERT_EQ(
      RunShell(dir.path(), "/usr/bin/tiffcp rgb.tif one.tif rgb.tif three.tif in/pages.tif").status,
      0);
  calstool_test::Run run = RunChanging({"convert", "--to", "cal", "--out-dir", "out", "in"},
                                       {"out", "out/pages-002.cal", "out/pages-004.cal"});
  EXPECT_EQ(run.status, 1);
  const std::string refused = ": not a bilevel or grey TIFF (it has 3 sample(s) of 8 bit(s), "
                              "photometric 2)\n";
  EXPECT_EQ(run.err, "calstool: in/pages.tif: page 1" + refused + "calstool: in/pages.tif: page 3" +
                         refused);

  ASSERT_EQ(RunShell(dir.path(), "/usr/bin/tiffsplit in/pages.tif split-").status, 0);
  for (const auto &[page, split] : {std::pair{"002", "split-aab.tif"}, {"004", "split-aad.tif"}}) {
    ToolOk({"convert", split, "single.cal"});
    EXPECT_TRUE(ReadBytes(dir / "out" / ("pages-" + std::string(page) + ".cal")) ==
                ReadBytes(dir / "single.cal"))
        << page;
  }
}

// A TIFF whose chain of directories goes on past its one page into
// directories of no entries, which libtiff cannot read nor step past: the
// page is written and the rest is one line, at once rather than in time
// that grows with the square of the directories.
TEST_F(HostileOutputs, ATiffWhoseChainBreaksIsOneLineForThePagesLeft) {
  ToolOk({"convert", kPlan, "one.tif"});
  std::string tiff = ReadBytes(dir / "one.tif");
  ASSERT_EQ(tiff.substr(0, 4), std::string("II*\0", 4));
  auto word = [&](std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(tiff[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(tiff[at + 1])) << 8;
  };
  auto put32 = [](std::string &bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  uint32_t first = word(4) | word(6) << 16;
  std::size_t next = first + 2 + 12 * word(first);
  constexpr uint32_t kEmpty = 100000;
  put32(tiff, next, static_cast<uint32_t>(tiff.size()));
  for (uint32_t i = 0; i < kEmpty; ++i) {
    std::size_t at = tiff.size();
    tiff.append(6, '\0'); // no entries, then the next one's offset
    put32(tiff, at + 2, i + 1 < kEmpty ? static_cast<uint32_t>(at + 6) : 0);
  }
  fs::create_directories(dir / "in");
  WriteBytes(dir / "in" / "chain.tif", tiff);

  auto start = std::chrono::steady_clock::now();
  calstool_test::Run run = RunChanging({"convert", "--to", "cal", "--out-dir", "out", "in"},
                                       {"out", "out/chain-000001.cal"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "calstool: in/chain.tif: page 2: cannot read its directory, and so none of "
                     "the 99999 pages after it\n");
  ToolOk({"convert", kPlan, "single.cal"});
  EXPECT_TRUE(ReadBytes(dir / "out" / "chain-000001.cal") == ReadBytes(dir / "single.cal"));
}

// The output folder is an input folder, or a folder in one: every input is
// taken, those inside the output folder too, and the outputs of one run are
// not the inputs of the next.
TEST_F(HostileOutputs, TheOutputFolderMayBeAnInputFolder) {
  fs::create_directories(dir / "in" / "sub");
  fs::copy_file(kDrawing, dir / "in" / "a.cal");
  fs::copy_file(kPlan, dir / "in" / "sub" / "b.cal");
  struct Case {
    const char *out_dir;
    std::vector<std::string> written;
  } cases[] = {
      {"in", {"in/a.png", "in/sub/b.png"}},
      {"in/sub", {"in/sub/a.png", "in/sub/sub", "in/sub/sub/b.png"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.out_dir);
    calstool_test::Run run =
        RunChanging({"convert", "--to", "png", "--out-dir", c.out_dir, "in"}, c.written);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 files to PNG under " + std::string(c.out_dir) + ": 2 converted"),
              std::string::npos)
        << run.out;
  }
  // Run again, the PNGs of the runs before are not taken.
  calstool_test::Run again =
      RunChanging({"convert", "--to", "png", "--out-dir", "in", "--keep-existing", "in"}, {});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("2 files to PNG under in: 0 converted, 2 skipped"), std::string::npos)
      << again.out;
}

TEST_F(HostileOutputs, AFolderHoldingNothingToConvertIsAFailure) {
  fs::create_directories(dir / "empty" / "deeper");
  WriteBytes(dir / "empty" / "notes.txt", "not a drawing");
  fs::create_directories(dir / "full");
  fs::copy_file(kDrawing, dir / "full" / "a.cal");
  struct Case {
    std::vector<std::string> folders;
    std::vector<std::string> written;
    std::string summary;
  } cases[] = {
      {{"empty"}, {}, "0 files to PNG under out: 0 converted"},
      {{"empty", "full"}, {"out", "out/a.png"}, "1 file to PNG under out: 1 converted"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folders.size());
    std::vector<std::string> arguments{"convert", "--to", "png", "--out-dir", "out"};
    arguments.insert(arguments.end(), c.folders.begin(), c.folders.end());
    calstool_test::Run run = RunChanging(arguments, c.written);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "calstool: empty: holds nothing to convert to PNG (no CALS file in it or "
                       "its folders)\n");
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
  }
}

// What a killed run left beside the outputs this run writes goes, pages'
// outputs included; a temporary file of another output, or a name that
// only looks like one, stays.
TEST_F(HostileOutputs, KeepExistingRemovesTheTemporaryFilesOfItsOwnOutputsOnly) {
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  fs::copy_file(kDrawing, dir / "in" / "a.cal");
  ToolOk({"convert", kPlan, "in/d.pdf"});
  for (const char *stale : {"a.png.calstool-123.part", "d-001.cal.calstool-7.part"})
    WriteBytes(dir / "out" / stale, "left by a killed run");
  for (const char *other : {"other.png.calstool-9.part", "a.png.calstool-x.part", "a.png.part"})
    WriteBytes(dir / "out" / other, "someone else's");

  calstool_test::Run run = RunTool(
      dir.path(), {"convert", "--to", "cal", "--out-dir", "out", "--keep-existing", "in/d.pdf"});
  EXPECT_EQ(run.status, 0) << run.err;
  run =
      RunTool(dir.path(), {"convert", "--to", "png", "--out-dir", "out", "--keep-existing", "in"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(calstool_test::FilesIn(dir / "out"),
            (std::vector<std::string>{"a.png", "a.png.calstool-x.part", "a.png.part", "d-001.cal",
                                      "other.png.calstool-9.part"}));
}

#ifndef _WIN32
// An interrupt during a PDF of many pages stops at the page it came in:
// no line for each page left, the pages written are whole, and the run
// ends by the signal.
TEST_F(HostileOutputs, AnInterruptStopsAManyPagePdfAtItsCurrentPage) {
  WriteBytes(dir / "white.cal", calstool_test::WhitePageCals(20000, 2000));
  fs::create_directories(dir / "in");
  std::vector<std::string> arguments{"convert"};
  arguments.insert(arguments.end(), 100, "white.cal");
  arguments.push_back("in/many.pdf");
  ToolOk(arguments);
  Tree before = TreeOf(dir.path());

  int out_pipe[2];
  ASSERT_EQ(::pipe(out_pipe), 0);
  int err_file = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(err_file, 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_file, 2);
    ::close(out_pipe[0]);
    // Turned, each page is decoded and coded again: long enough to be
    // interrupted with most pages left.
    if (::chdir(dir.path().c_str()) == 0)
      ::execl(CALSTOOL_PATH, CALSTOOL_PATH, "convert", "--to", "cal", "--rotate", "90", "--out-dir",
              "out", "-j", "1", "in", static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  ::close(out_pipe[1]);
  ::close(err_file);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir / "out" / "many-001.cal") && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out_pipe[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(got));
  ::close(out_pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_NE(out.find("interrupted after 0 of 1 file"), std::string::npos) << out;
  EXPECT_EQ(ReadBytes(dir / "err.txt"), "");
  fs::remove(dir / "err.txt");
  Tree changed = Changed(before, TreeOf(dir.path()));
  EXPECT_EQ(TemporariesIn(changed), std::vector<std::string>());
  changed.erase("out");
  ASSERT_FALSE(changed.empty());
  EXPECT_LT(changed.size(), 90u) << "the run went on past the interrupt";
  ToolOk({"convert", "white.cal", "one.pdf"});
  ToolOk({"convert", "--rotate", "90", "one.pdf", "single.cal"});
  std::string single = ReadBytes(dir / "single.cal");
  for (const auto &[name, content] : changed)
    EXPECT_TRUE(content == single) << name;
}
#endif

} // namespace
