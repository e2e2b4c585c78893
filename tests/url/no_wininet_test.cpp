// A process in which WinINet cannot be loaded: the program lives in a
// directory of its own, without a run path, so that the WinINet module is
// found neither beside it nor through it. Each test is a process of its
// own, which is what the once-only state needs. A test may put a copy of
// the module beside the program, or in the private folder below the
// program's directory, to show what a load attempt would find there.
#include "builtin_streams.h"
#include "handle_table.h"
#include "iofile.h"
#include "ruzivoz/errors.h"
#include "temp_dir.h"
#include "test_servers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using test_support::Servers;
using test_support::TempDir;
using test_support::WriteBytes;

namespace {

const std::filesystem::path kModule = RUZ_WININET_MODULE;
const std::filesystem::path kBeside = std::filesystem::path(RUZ_PROGRAM_DIR) / kModule.filename();
const std::filesystem::path kPrivateFolder =
    std::filesystem::path(RUZ_PROGRAM_DIR) / RUZ_PRIVATE_MODULE_DIR;

WString W(const std::string &text) { return WString(text.begin(), text.end()); }

int32_t Open(const std::string &name, const WCHAR *base = nullptr) {
  return StreamOpen(W(name).c_str(), 0, 0, base, 0);
}

class NoWinInet : public ::testing::Test {
protected:
  void SetUp() override {
    RemoveCopies(); // left by an interrupted run
    ASSERT_EQ(LoadLibraryW(u"WININET"), nullptr) << "the module is found; this test means nothing";
    servers_ = Servers();
    ASSERT_NE(servers_, nullptr) << "the test servers did not start";
    url_ = servers_->Url("http", "no-wininet.cal");
    WriteBytes(servers_->root / "no-wininet.cal", "served");
  }
  void TearDown() override { RemoveCopies(); }

  static void RemoveCopies() {
    std::filesystem::remove(kBeside);
    std::filesystem::remove_all(kPrivateFolder);
  }

  // Puts the module in folder (beside the program unless told otherwise),
  // where a load attempt finds it.
  void ProvideModule(const std::filesystem::path &folder = RUZ_PROGRAM_DIR) {
    CopyModuleTo(folder);
    HMODULE module = LoadLibraryW(u"WININET");
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
  }

  static void CopyModuleTo(const std::filesystem::path &folder) {
    const std::filesystem::path copy = folder / kModule.filename();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kModule, copy.string() + ".part",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(copy.string() + ".part", copy);
  }

  const test_support::TestServers *servers_ = nullptr;
  std::string url_;
};

TEST_F(NoWinInet, LocalFilesNeverLoadWinInet) {
  TempDir dir;
  WriteBytes(dir / "local.cal", "local");
  const std::string path = (dir / "local.cal").u8string();
  for (const std::string &name : {path, "file://" + path}) {
    SCOPED_TRACE(name);
    int32_t handle = Open(name);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(LookupStream(handle)->wininet, nullptr);
    EXPECT_EQ(StreamClose(handle), 0);
  }
  // No load was tried: once the module is there, the first URL loads it.
  ProvideModule();
  int32_t handle = Open(url_);
  ASSERT_GT(handle, 0);
  char buffer[10];
  EXPECT_EQ(StreamRead(handle, buffer, 10), 6);
  EXPECT_EQ(StreamClose(handle), 0);
}

TEST_F(NoWinInet, AfterTheFirstFailedLoadNoUrlTriesAgain) {
  EXPECT_EQ(Open(url_), ERR_OPEN);
  // A load would now succeed, but none is tried: the URL is a local name.
  ProvideModule();
  EXPECT_EQ(Open(url_), ERR_OPEN);
  WString base = W(servers_->Url("http", ""));
  EXPECT_EQ(Open("no-wininet.cal", base.c_str()), ERR_OPEN);

  // Local files still open, with or without a base URL.
  TempDir dir;
  WriteBytes(dir / "local.cal", "local");
  int32_t handle = Open((dir / "local.cal").u8string(), base.c_str());
  ASSERT_GT(handle, 0);
  EXPECT_EQ(LookupStream(handle)->wininet, nullptr);
  EXPECT_EQ(StreamClose(handle), 0);
}

// Sets the current directory for a test, and puts the old one back.
class CurrentDirectory {
public:
  explicit CurrentDirectory(const std::filesystem::path &path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  CurrentDirectory(const CurrentDirectory &) = delete;
  CurrentDirectory &operator=(const CurrentDirectory &) = delete;

private:
  std::filesystem::path previous_;
};

// An installed tree keeps the module in the private folder below the
// directory of the module that asks: a URL is read through the copy there.
// Copies in the current directory, loose or in a folder of the private
// folder's name, are never loaded.
TEST_F(NoWinInet, FoundInThePrivateFolderAndNeverInTheCurrentOne) {
  TempDir current;
  CopyModuleTo(current.path());
  CopyModuleTo(current / RUZ_PRIVATE_MODULE_DIR);
  CurrentDirectory in_current(current.path());
  ASSERT_EQ(LoadLibraryW(u"WININET"), nullptr) << "a copy in the current directory was loaded";

  ProvideModule(kPrivateFolder);
  int32_t handle = Open(url_);
  ASSERT_GT(handle, 0);
  char buffer[10];
  EXPECT_EQ(StreamRead(handle, buffer, 10), 6);
  char loaded[4096];
  DWORD length = GetModuleFileNameA(LookupStream(handle)->wininet, loaded, sizeof loaded);
  std::error_code error;
  EXPECT_TRUE(std::filesystem::equivalent(std::string(loaded, length),
                                          kPrivateFolder / kModule.filename(), error))
      << "loaded from " << std::string(loaded, length);
  EXPECT_EQ(StreamClose(handle), 0);
}

} // namespace
