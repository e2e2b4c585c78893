// Replacing a file that is there: a failed run leaves it as it was, a run
// that succeeds gives the new page the old file's mode, owner and links,
// and outputs that must not be replaced are refused before the run. Names
// with a colon are local files like any other.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using calstool_test::FilesIn;
using calstool_test::RunTool;
using test_support::ReadBytes;
using test_support::WriteBytes;

// The hex escape stops at P, which is no hex digit, so this is the four bytes 0x89, P, N, G.
constexpr char kPngSignature[] = "\x89PNG";

// Each test gets its own directory holding a whole drawing, in.cal, and a broken one, cut.cal. The
// listings the tests expect name both, so a file added in SetUp has to be added to those lists
// too.
class ReplaceOutput : public testing::Test {
protected:
  void SetUp() override {
    std::string sample =
        ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/drawing-a4-300dpi.cal");
    WriteBytes(dir / "in.cal", sample);
    // The header takes 16 records of 128 bytes, 2048 in all. Keeping it whole with only 100 bytes
    // of coded data lets the run get past the header and fail in the page itself.
    WriteBytes(dir / "cut.cal", sample.substr(0, 2048 + 100)); // fails mid-run
  }

  bool IsPng(const std::string &name) {
    // With a start position of 0, rfind can match only at the first byte, so this is a starts-with
    // test; an empty file gives npos and so false.
    return ReadBytes(dir / name).rfind(kPngSignature, 0) == 0;
  }

  test_support::TempDir dir;
};

TEST_F(ReplaceOutput, ANameWithAColonIsALocalFileThatAFailedRunKeeps) {
#ifdef _WIN32
  GTEST_SKIP() << "a colon in a Windows file name names an alternate data stream";
#endif
  for (const char *name : {"keep:me.png", "scan-10:30.png"}) {
    SCOPED_TRACE(name);
    WriteBytes(dir / name, "precious");
    // The failing run comes first, while the file still holds its known text; the good run below
    // then replaces the same file.
    EXPECT_EQ(RunTool(dir.path(), {"convert", "cut.cal", name}).status, 1);
    EXPECT_EQ(ReadBytes(dir / name), "precious");
    calstool_test::Run run = RunTool(dir.path(), {"convert", "in.cal", name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsPng(name));
  }
  // The exact listing shows that neither the failed nor the good runs left a scratch file, and
  // that no name was cut at its colon.
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"cut.cal", "in.cal", "keep:me.png", "scan-10:30.png"}));
}

#ifndef _WIN32
// Uses lstat, which does not follow links: asked for link.png it describes the link, so the mode
// of the file behind it has to be read under the name target.png. If the call fails the test is
// marked failed and a zeroed struct comes back.
struct stat StatOf(const std::filesystem::path &path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST_F(ReplaceOutput, TheNewFileKeepsTheModeOwnerAndLinksOfTheOldOne) {
  WriteBytes(dir / "private.png", "old");
  // Set by chmod after the write, because the mode a new file gets depends on the umask. 0640 here
  // and 0600 below are unlike the usual 0644, so a page created afresh with default permissions
  // would show.
  ASSERT_EQ(::chmod((dir / "private.png").c_str(), 0640), 0);
  WriteBytes(dir / "target.png", "old");
  ASSERT_EQ(::chmod((dir / "target.png").c_str(), 0600), 0);
  std::filesystem::create_symlink("target.png", dir / "link.png");
  WriteBytes(dir / "one.png", "old");
  std::filesystem::create_hard_link(dir / "one.png", dir / "two.png");
  // Noted before the runs: a new file renamed over one.png would have another inode and leave
  // two.png with the old content.
  ino_t linked = StatOf(dir / "one.png").st_ino;

  for (const char *out : {"private.png", "link.png", "one.png"}) {
    calstool_test::Run run = RunTool(dir.path(), {"convert", "in.cal", out});
    EXPECT_EQ(run.status, 0) << out << ": " << run.err;
  }
  // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a
  // regular file's 0100640 becomes 0640.
  EXPECT_EQ(StatOf(dir / "private.png").st_mode & 07777, 0640u);
  EXPECT_TRUE(IsPng("private.png"));
  // Written through the link: the link stays, its target holds the page.
  EXPECT_TRUE(S_ISLNK(StatOf(dir / "link.png").st_mode));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "link.png"), "target.png");
  EXPECT_TRUE(IsPng("target.png"));
  EXPECT_EQ(StatOf(dir / "target.png").st_mode & 07777, 0600u);
  // Both names of the hard-linked file show the new page.
  EXPECT_EQ(StatOf(dir / "one.png").st_ino, linked);
  EXPECT_EQ(StatOf(dir / "two.png").st_ino, linked);
  // A count of 2 means that both names still share one file; had the pair been split, each would
  // count 1.
  EXPECT_EQ(StatOf(dir / "two.png").st_nlink, 2u);
  EXPECT_TRUE(IsPng("two.png"));
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"cut.cal", "in.cal", "link.png", "one.png", "private.png",
                                      "target.png", "two.png"}));
}

TEST_F(ReplaceOutput, AsRootTheOwnerIsKept) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root may give a file to another user";
  WriteBytes(dir / "theirs.png", "old");
  // The ids must differ from root's own 0, or a file made anew by root would pass the checks below
  // without its owner having been carried over.
  ASSERT_EQ(::chown((dir / "theirs.png").c_str(), 65534, 65534), 0);
  calstool_test::Run run = RunTool(dir.path(), {"convert", "in.cal", "theirs.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(StatOf(dir / "theirs.png").st_uid, 65534u);
  EXPECT_EQ(StatOf(dir / "theirs.png").st_gid, 65534u);
  EXPECT_TRUE(IsPng("theirs.png"));
}
#endif

TEST_F(ReplaceOutput, OutputsThatMayNotBeReplacedAreRefusedBeforeTheRun) {
  struct Case {
    const char *label;
    const char *out;
    // A plain function pointer, so the lambdas cannot capture and are handed the directory to work
    // in.
    void (*make)(const std::filesystem::path &);
    const char *says;
  } cases[] = {
      {"read-only file", "locked.png",
       [](const std::filesystem::path &d) {
         WriteBytes(d / "locked.png", "old");
         // By default permissions() replaces the whole mode, so the file ends up as 0440, with no
         // write bit for anyone.
         std::filesystem::permissions(d / "locked.png", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read);
       },
       "locked.png: is read-only: calstool replaces only a file it may write\n"},
      {"directory", "folder.png",
       [](const std::filesystem::path &d) { std::filesystem::create_directory(d / "folder.png"); },
       "folder.png: is a directory, not a file\n"},
#ifndef _WIN32
      {"link to a missing file", "dangling.png",
       [](const std::filesystem::path &d) {
         // create_symlink does not need its target to exist; the relative text given here is what
         // the message repeats in parentheses.
         std::filesystem::create_symlink("nowhere/missing.png", d / "dangling.png");
       },
       "dangling.png: is a symbolic link to a missing file (nowhere/missing.png): give the file "
       "itself, or remove the link\n"},
      {"pipe", "fifo.png",
       [](const std::filesystem::path &d) { ASSERT_EQ(::mkfifo((d / "fifo.png").c_str(), 0600), 0); },
       "fifo.png: is not a regular file (a pipe, a device or a socket): give a file as the "
       "output\n"},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // A directory for each case keeps the obstacle of one out of the listing of the next.
    test_support::TempDir place;
    WriteBytes(place / "in.cal", ReadBytes(dir / "in.cal"));
    c.make(place.path());
    // Taken after make, so it includes the obstacle itself; the same listing after the run shows
    // that nothing was added or removed.
    std::vector<std::string> before = FilesIn(place.path());
    calstool_test::Run run = RunTool(place.path(), {"convert", "in.cal", c.out});
    EXPECT_EQ(run.status, 1);
    // Compares all of stderr, so a further line, such as a warning from a conversion already
    // begun, would fail the case.
    EXPECT_EQ(run.err, std::string("calstool: ") + c.says);
    EXPECT_EQ(FilesIn(place.path()), before);
  }
}

} // namespace
