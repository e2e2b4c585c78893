// Inputs named by URL: calstool reads them through the driver's URL
// streams, from the local HTTP, HTTPS and FTP servers, also from servers
// that misbehave.
#include "test_servers.h"
#include "tool_run.h"
#include "wininet_differences.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using calstool_test::RunTool;

// Counted in KiB, the unit GNU time reports, so this is 64 MiB. That is well below the 200 MiB
// limit set for endless.cal and the 300 MiB resource of the last test, so a run that held either
// in memory would go over it.
constexpr long kPeakLimitKib = 64 * 1024;

// The tests derived from this fixture put files under the servers' root and name them by URL,
// while each test's own outputs go to a temporary directory of its own.
class UrlInput : public testing::Test {
protected:
  void SetUp() override {
    servers = test_support::Servers();
    // A fatal failure in SetUp keeps the test body from running, so the bodies use servers without
    // checking it for null.
    ASSERT_NE(servers, nullptr) << "the local test servers did not start";
  }
  const test_support::TestServers *servers = nullptr;
  test_support::TempDir dir;
};

class UrlInputScheme : public UrlInput, public testing::WithParamInterface<const char *> {
protected:
  // The skips come first, so a scheme that cannot be tested here never asks for the servers. The
  // base SetUp has to be called by hand, since this one overrides it; without the call servers
  // would stay null.
  void SetUp() override {
    const std::string scheme = GetParam();
    if (const char *why = url_test::TestAuthorityUntrusted(); why && scheme == "https")
      GTEST_SKIP() << why;
    // The driver moves about in what it reads.
    if (const char *why = url_test::NoFilePointer(); why && scheme != "ftp")
      GTEST_SKIP() << why;
    UrlInput::SetUp();
  }
};

// The scheme becomes the end of the test's name, where googletest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Schemes, UrlInputScheme, testing::Values("http", "https", "ftp"),
                         [](const auto &info) { return std::string(info.param); });

// The sample converted locally to PBM is the reference. Each served format goes from its URL to a
// CALS file and from there to PBM, so the byte comparison is of pixels and not of how a format
// happens to code them.
TEST_P(UrlInputScheme, CalsAndOtherFormatsAreRead) {
  const std::string scheme = GetParam();
  std::string sample =
      calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  // The scheme in the name keeps the files of the three instances apart under the servers' root.
  // They are not removed afterwards, so the copies overwrite; otherwise copy_file would fail on a
  // file left by an earlier run.
  std::string served_cal = "calstool-plan-" + scheme + ".cal";
  std::string served_png = "calstool-plan-" + scheme + ".png";
  std::filesystem::copy_file(sample, servers->root / served_cal,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(RunTool(dir.path(), {"convert", sample, "local.pbm"}).status, 0);
  ASSERT_EQ(RunTool(dir.path(), {"convert", sample, "local.png"}).status, 0);
  std::filesystem::copy_file(dir / "local.png", servers->root / served_png,
                             std::filesystem::copy_options::overwrite_existing);

  std::string url = servers->Url(scheme, served_cal);
  calstool_test::Run info = RunTool(dir.path(), {"info", "--json", url});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\"width\": 1200, \"height\": 800"), std::string::npos) << info.out;

  ASSERT_EQ(RunTool(dir.path(), {"convert", url, "copy.cal"}).status, 0);
  ASSERT_EQ(RunTool(dir.path(), {"convert", "copy.cal", "copy.pbm"}).status, 0);
  EXPECT_EQ(test_support::ReadBytes(dir / "copy.pbm"), test_support::ReadBytes(dir / "local.pbm"));

  calstool_test::Run png =
      RunTool(dir.path(), {"convert", servers->Url(scheme, served_png), "from-png.cal"});
  ASSERT_EQ(png.status, 0) << png.err;
  ASSERT_EQ(RunTool(dir.path(), {"convert", "from-png.cal", "from-png.pbm"}).status, 0);
  EXPECT_EQ(test_support::ReadBytes(dir / "from-png.pbm"),
            test_support::ReadBytes(dir / "local.pbm"));

  // A PDF, which is read where its parts lie, not from start to end.
  std::string served_pdf = "calstool-plan-" + scheme + ".pdf";
  ASSERT_EQ(RunTool(dir.path(), {"convert", sample, "local.pdf"}).status, 0);
  std::filesystem::copy_file(dir / "local.pdf", servers->root / served_pdf,
                             std::filesystem::copy_options::overwrite_existing);
  calstool_test::Run pdf =
      RunTool(dir.path(), {"convert", servers->Url(scheme, served_pdf), "from-pdf.cal"});
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  ASSERT_EQ(RunTool(dir.path(), {"convert", "from-pdf.cal", "from-pdf.pbm"}).status, 0);
  EXPECT_EQ(test_support::ReadBytes(dir / "from-pdf.pbm"),
            test_support::ReadBytes(dir / "local.pbm"));
}

TEST_F(UrlInput, AMissingPageIsOneLineOfError) {
  if (const char *why = url_test::OpensErrorPages())
    GTEST_SKIP() << why;
  calstool_test::Run missing =
      RunTool(dir.path(), {"info", servers->Url("http", "no-such-file.cal")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  // Only this part of the line is compared, so the text around it may change without failing the
  // test.
  EXPECT_NE(missing.err.find("no-such-file.cal: not there: its server has no such file (HTTP 404)"),
            std::string::npos)
      << missing.err;
}

TEST_F(UrlInput, AUrlIsNoOutput) {
  std::string sample =
      calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  calstool_test::Run upload =
      RunTool(dir.path(), {"convert", sample, servers->Url("http", "up.cal")});
  EXPECT_EQ(upload.status, 1);
  EXPECT_NE(upload.err.find("up.cal: cannot write to a URL"), std::string::npos) << upload.err;
  // The message alone would not show that nothing was sent, so the servers' root is checked as
  // well.
  EXPECT_FALSE(std::filesystem::exists(servers->root / "up.cal"));
}

// A server that misbehaves: the run ends within its limits with one line
// that says what happened, in flat memory, and an output that was there
// before is left as it was, with nothing beside it.
struct Misbehaviour {
  // Given to Url() in the place of a scheme: "silent" picks a server of its own.
  const char *server;
  const char *path;
  const char *max_bytes; // the largest resource allowed, or null for the default
  // Must match exactly: the test puts it between the URL and the error code and compares the whole
  // of stderr.
  const char *words;
};

// Googletest finds this by the type's namespace when it prints a parameter; without it a failure
// would show the struct's raw bytes.
void PrintTo(const Misbehaviour &misbehaviour, std::ostream *out) {
  *out << misbehaviour.server << " " << misbehaviour.path;
}

class UrlMisbehaving : public UrlInput, public testing::WithParamInterface<Misbehaviour> {
protected:
  void SetUp() override {
    if (const char *why = url_test::LimitsAreOurLayers())
      GTEST_SKIP() << why;
    UrlInput::SetUp();
  }
};

// The number is the max_bytes of the endless.cal row, 200 * 1024 * 1024, so the two change
// together.
constexpr char kTooLarge[] = "larger than 209715200 bytes, the most a URL may hold "
                             "(RUZIVOZ_WININET_MAX_BYTES sets it)";
// The 2 s here, and in the silent server's row, are the timeouts the test sets in the environment.
constexpr char kTimedOut[] = "timed out: its server sent less than 1024 bytes a second for 2 s";

const Misbehaviour kMisbehaviours[] = {
    {"http", "endless.cal", "209715200", kTooLarge},
    // Refused by the default limit from its header: no byte of it ever comes.
    {"http", "claims/2147483648.cal", nullptr,
     "larger than 2147483647 bytes, the most a URL may hold (RUZIVOZ_WININET_MAX_BYTES sets it)"},
    {"http", "drip.cal", nullptr, kTimedOut},
    {"http", "stall.cal", nullptr, kTimedOut},
    {"silent", "nothing.cal", nullptr, "timed out: its server did not answer within 2 s"},
    // Read as bytes through the driver's streams, not as a CALS document.
    {"http", "cut.png", nullptr, "the connection was closed before the end"},
};

INSTANTIATE_TEST_SUITE_P(Servers, UrlMisbehaving, testing::ValuesIn(kMisbehaviours),
                         [](const auto &info) {
                           // The name stops at the first slash or dot: "claims/2147483648.cal"
                           // gives http_claims and "drip.cal" gives http_drip. Two rows of one
                           // server need different beginnings, since test names must be unique.
                           std::string name = info.param.path;
                           return std::string(info.param.server) + "_" +
                                  name.substr(0, name.find_first_of("/."));
                         });

TEST_P(UrlMisbehaving, EndsWithOneLineInBoundedTimeAndMemoryAndLosesNothing) {
  const std::string url = servers->Url(GetParam().server, GetParam().path);
  std::vector<std::pair<std::string, std::string>> settings{
      {"RUZIVOZ_WININET_CONNECT_TIMEOUT", "2"}, {"RUZIVOZ_WININET_STALL_TIMEOUT", "2"}};
  if (GetParam().max_bytes != nullptr)
    settings.emplace_back("RUZIVOZ_WININET_MAX_BYTES", GetParam().max_bytes);
  // The output is of another format than the input: a .cal URL is converted to out.png, and
  // cut.png to out.cal.
  const std::string output = url.substr(url.size() - 4) == ".cal" ? "out.png" : "out.cal";
  test_support::WriteBytes(dir / output, "an output from before");
  calstool_test::MeasuredRun measured =
      calstool_test::RunMeasured(dir.path(), settings, {"convert", url, output});
  EXPECT_EQ(measured.run.status, 1);
  EXPECT_EQ(measured.run.err,
            "calstool: " + url + ": " + GetParam().words + " (ERR_OPEN, -4515)\n");
  // peak_kib stays -1 when no figure could be read, which would pass the upper limit below
  // unnoticed.
  EXPECT_GT(measured.peak_kib, 0);
  EXPECT_LT(measured.peak_kib, kPeakLimitKib);
  EXPECT_LT(measured.took, std::chrono::seconds(30));
  // The runner has removed its own files by now, so a partial or temporary output would show up in
  // this list.
  EXPECT_EQ(calstool_test::FilesIn(dir.path()), std::vector<std::string>{output});
  EXPECT_EQ(test_support::ReadBytes(dir / output), "an output from before");
}

// A resource of hundreds of megabytes is fetched whole, yet memory stays
// flat: the bytes wait on disk.
TEST_F(UrlInput, ALargeResourceIsReadInFlatMemory) {
  if (const char *why = url_test::LimitsAreOurLayers())
    GTEST_SKIP() << why;
  const std::filesystem::path served = servers->root / "calstool-large.cal";
  std::filesystem::copy_file(
      calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal"), served,
      std::filesystem::copy_options::overwrite_existing);
  // 314572800 bytes: above the limit set for endless.cal but below the default of 2147483647, so
  // the run needs no setting.
  constexpr std::uintmax_t kServedBytes = std::uintmax_t(300) << 20;
  std::filesystem::resize_file(served, kServedBytes); // zeros past the coded data
  calstool_test::MeasuredRun measured = calstool_test::RunMeasured(
      dir.path(), {}, {"info", "--json", servers->Url("http", "calstool-large.cal")});
  // Removed before the checks, because a failed ASSERT leaves the test at once and the large file
  // would stay under the servers' root.
  std::filesystem::remove(served);
  ASSERT_EQ(measured.run.status, 0) << measured.run.err;
  EXPECT_NE(measured.run.out.find("\"width\": 1200, \"height\": 800"), std::string::npos)
      << measured.run.out;
  EXPECT_GT(measured.peak_kib, 0);
  EXPECT_LT(measured.peak_kib, kPeakLimitKib);
}

} // namespace
