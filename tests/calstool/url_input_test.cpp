// Inputs named by URL: calstool reads them through the driver's URL
// streams, from the local HTTP, HTTPS and FTP servers.
#include "test_servers.h"
#include "tool_run.h"
#include "wininet_differences.h"

#include <gtest/gtest.h>

namespace {

using calstool_test::RunTool;

class UrlInput : public testing::Test {
protected:
  void SetUp() override {
    servers = test_support::Servers();
    ASSERT_NE(servers, nullptr) << "the local test servers did not start";
  }
  const test_support::TestServers *servers = nullptr;
  test_support::TempDir dir;
};

class UrlInputScheme : public UrlInput, public testing::WithParamInterface<const char *> {
protected:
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

INSTANTIATE_TEST_SUITE_P(Schemes, UrlInputScheme, testing::Values("http", "https", "ftp"),
                         [](const auto &info) { return std::string(info.param); });

TEST_P(UrlInputScheme, CalsAndOtherFormatsAreRead) {
  const std::string scheme = GetParam();
  std::string sample =
      calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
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
}

TEST_F(UrlInput, AMissingPageIsOneLineOfError) {
  if (const char *why = url_test::OpensErrorPages())
    GTEST_SKIP() << why;
  calstool_test::Run missing =
      RunTool(dir.path(), {"info", servers->Url("http", "no-such-file.cal")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_NE(missing.err.find("no-such-file.cal: cannot open it (it is not there"),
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
  EXPECT_FALSE(std::filesystem::exists(servers->root / "up.cal"));
}

} // namespace
