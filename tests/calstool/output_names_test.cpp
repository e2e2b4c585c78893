// Which names are local files, what path a file:// name stands for, and the
// wording of error lines.
#include "driver/tool_error.h"
#include "io/names.h"
#include "ruzivoz/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Calls the naming and error text functions directly, with no tool run and no file opened, and
// checks them against tables of names and expected text. The first test sorts names into local,
// routed and URL, and the next two cover the step after it, in which a local name becomes a path
// or is refused with a ToolError. The last test checks how messages are put together and how
// unprintable bytes in them are shown.
TEST(Names, OnlyTheDriversRoutesAndUrlsAreNotLocal) {
  // A colon makes no scheme: the driver routes only its table's prefixes
  // (with case) and reaches only http:, https: and ftp: (in any case).
  for (const char *local : {"keep:me.png", "scan-10:30.png", "x:y", "C:\\drawings\\page.cal",
                            "c:page.cal", "dir/a:b.cal", "MEM:page.cal", "me:m.png",
                            "file:///tmp/page.cal", "gopher://host/page.cal"}) {
    EXPECT_TRUE(calstool::IsLocalName(local)) << local;
    EXPECT_FALSE(calstool::IsRoutedName(local)) << local;
  }
  // The prefix is enough by itself: nothing need follow it, and a second colon changes nothing.
  for (const char *routed : {"mem:page.cal", "mem:", "mem:a:b.png"}) {
    EXPECT_TRUE(calstool::IsRoutedName(routed)) << routed;
    EXPECT_FALSE(calstool::IsLocalName(routed)) << routed;
  }
  for (const char *url : {"http://host/p.cal", "HTTPS://host/p.cal", "Ftp://host/p.cal"}) {
    EXPECT_TRUE(calstool::IsUrl(url)) << url;
    EXPECT_FALSE(calstool::IsLocalName(url)) << url;
  }
}

// Only a percent sign with two hex digits after it is an escape, in either case of letter: %2f
// gives a slash and %ff the single byte FF, while %zz and %4. stay as typed. The file scheme and
// the localhost host are matched in any case and dropped from the path.
TEST(Names, FileNamesAreDecodedToTheirPath) {
  struct Case {
    const char *name;
    std::string path;
  } cases[] = {
      {"file:///tmp/a%20b.png", "/tmp/a b.png"},
      {"file://localhost/tmp/a%20b.png", "/tmp/a b.png"},
      {"FILE://LocalHost/tmp/x.cal", "/tmp/x.cal"},
      {"file:///tmp/%C3%A9t%C3%A9%2fx.cal", "/tmp/\xC3\xA9t\xC3\xA9/x.cal"},
      {"file:///tmp/%ff.cal", "/tmp/\xFF.cal"},
      {"file:///tmp/100%.cal", "/tmp/100%.cal"}, // not an escape: kept
      {"file:///tmp/%zz%4.cal", "/tmp/%zz%4.cal"},
      {"keep%20me.png", "keep%20me.png"}, // a plain path is not decoded
#ifdef _WIN32
      {"file:///C:/scans/a%20b.cal", "C:/scans/a b.cal"},
      {"file://C:\\scans\\a.cal", "C:\\scans\\a.cal"},
      {"file://server/share/a.cal", "//server/share/a.cal"},
#endif
  };
  for (const Case &c : cases)
    EXPECT_EQ(calstool::LocalPath(c.name), c.path) << c.name;
}

// A %00 would put a zero byte in the path, where C file functions would take the name to end.
TEST(Names, FileNamesWithoutALocalPathAreRefused) {
  struct Case {
    const char *name;
    // Just the start of the message, so that wording after it can change without breaking the
    // test.
    const char *says;
  } cases[] = {
      {"file:///tmp/a%00b.cal", "file:///tmp/a%00b.cal: the name holds %00"},
      {"file://localhost", "file://localhost: a file:// name without a path"},
#ifndef _WIN32
      {"file://server/share/a.cal", "file://server/share/a.cal: names the host 'server'"},
#endif
  };
  for (const Case &c : cases) {
    try {
      calstool::LocalPath(c.name);
      // ADD_FAILURE records the failure without leaving the test, so the remaining names are still
      // tried.
      ADD_FAILURE() << c.name << " was taken";
    } catch (const calstool::ToolError &failure) {
      // rfind with position 0 looks at the start alone and gives 0 on a match, so this is a test
      // for a prefix.
      EXPECT_EQ(std::string(failure.what()).rfind(c.says, 0), 0u) << failure.what();
    }
  }
}

// Explained adds a reason only where the code tells more than the text: ERR_WRITE after "writing
// failed" adds nothing, ERR_DISK_FULL adds the full disk, and -1 has no reason to add. ToolError
// puts the subject in front and, when given a code, its name and number behind. Control bytes and
// the stray FF become \x and two hex digits, so a newline in a name shows as \x0A and cannot split
// the line.
TEST(ErrorLines, SayEachThingOnceAndShowNamesSafely) {
  struct Case {
    // A std::string, because what() points into a temporary exception that is gone once its table
    // row is built; the text must be copied before then.
    std::string line;
    const char *expected;
  } cases[] = {
      {calstool::Explained("writing failed", ERR_WRITE), "writing failed"},
      {calstool::Explained("cannot create it", ERR_CREATE), "cannot create it"},
      {calstool::Explained("reading failed", ERR_READ), "reading failed"},
      {calstool::Explained("writing failed", ERR_DISK_FULL), "writing failed: the disk is full"},
      {calstool::Explained("cannot open it", ERR_ACCESS), "cannot open it: permission denied"},
      {calstool::Explained("writing failed", -1), "writing failed"},
      {calstool::Detailed("not a readable TIFF file", ""), "not a readable TIFF file"},
      {calstool::Detailed("not a readable TIFF file", "bad magic"),
       "not a readable TIFF file (bad magic)"},
      {calstool::ToolError("out.cal", calstool::Explained("writing failed", ERR_WRITE), ERR_WRITE)
           .what(),
       "out.cal: writing failed (ERR_WRITE, -4505)"},
      {calstool::ToolError("a\x1B[2J\r\xFF.cal", "no such file").what(),
       "a\\x1B[2J\\x0D\\xFF.cal: no such file"},
      {calstool::UsageError("no such command: 'x\ny'").what(), "no such command: 'x\\x0Ay'"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.line, c.expected);
}

} // namespace
