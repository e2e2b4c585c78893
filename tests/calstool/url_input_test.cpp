// Inputs named by URL: calstool reads them through the driver's URL
// streams, from local HTTP, HTTPS and FTP servers.
#include "test_servers.h"
#include "tool_run.h"

#include <gtest/gtest.h>

namespace {

using calstool_test::RunTool;

TEST(UrlInput, CalsAndOtherFormatsAreReadFromEachKindOfServer) {
  const test_support::TestServers *servers = test_support::Servers();
  ASSERT_NE(servers, nullptr) << "the local test servers did not start";
  std::filesystem::copy_file(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal",
                             servers->root / "calstool-plan.cal",
                             std::filesystem::copy_options::overwrite_existing);
  test_support::TempDir dir;
  std::string sample = calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  ASSERT_EQ(RunTool(dir.path(), {"convert", sample, "local.pbm"}).status, 0);
  ASSERT_EQ(RunTool(dir.path(), {"convert", sample, "local.png"}).status, 0);
  std::filesystem::copy_file(dir / "local.png", servers->root / "calstool-plan.png",
                             std::filesystem::copy_options::overwrite_existing);

  for (const char *server : {"http", "https", "ftp"}) {
    SCOPED_TRACE(server);
    std::string url = servers->Url(server, "calstool-plan.cal");
    calstool_test::Run info = RunTool(dir.path(), {"info", "--json", url});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"width\": 1200, \"height\": 800"), std::string::npos) << info.out;

    ASSERT_EQ(RunTool(dir.path(), {"convert", url, "copy.cal"}).status, 0);
    ASSERT_EQ(RunTool(dir.path(), {"convert", "copy.cal", "copy.pbm"}).status, 0);
    EXPECT_EQ(test_support::ReadBytes(dir / "copy.pbm"),
              test_support::ReadBytes(dir / "local.pbm"));

    calstool_test::Run png =
        RunTool(dir.path(), {"convert", servers->Url(server, "calstool-plan.png"), "from-png.cal"});
    ASSERT_EQ(png.status, 0) << png.err;
    ASSERT_EQ(RunTool(dir.path(), {"convert", "from-png.cal", "from-png.pbm"}).status, 0);
    EXPECT_EQ(test_support::ReadBytes(dir / "from-png.pbm"),
              test_support::ReadBytes(dir / "local.pbm"));
  }

  calstool_test::Run missing =
      RunTool(dir.path(), {"info", servers->Url("http", "no-such-file.cal")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_NE(missing.err.find("no-such-file.cal: cannot open it (it is not there"),
            std::string::npos)
      << missing.err;

  calstool_test::Run upload =
      RunTool(dir.path(), {"convert", "copy.cal", servers->Url("http", "up.cal")});
  EXPECT_EQ(upload.status, 1);
  EXPECT_NE(upload.err.find("up.cal: cannot write to a URL"), std::string::npos) << upload.err;
}

} // namespace
