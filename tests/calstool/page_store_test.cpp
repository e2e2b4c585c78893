// Stored bytes of a turn: in memory within the limit, else in a scratch
// file in the temporary folder that no one else sees and that goes with
// the store.
#include "driver/tool_error.h"
#include "raster/page_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using calstool::PageStore;
using calstool::ToolError;

// Points the system's temporary folder at another one for one test.
class TempFolderOverride {
public:
  explicit TempFolderOverride(const std::filesystem::path &folder) {
#ifdef _WIN32
    Set(folder.wstring().c_str());
#else
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not outlive a change to the variable.
    const char *old = std::getenv(kVariable);
    if (old != nullptr)
      old_ = old;
    ::setenv(kVariable, folder.c_str(), 1);
#endif
  }
  ~TempFolderOverride() {
#ifdef _WIN32
    Set(old_ ? old_->c_str() : nullptr);
#else
    // A variable that was unset is removed again rather than left empty, so later tests see the
    // environment as it was.
    if (old_)
      ::setenv(kVariable, old_->c_str(), 1);
    else
      ::unsetenv(kVariable);
#endif
  }

private:
#ifdef _WIN32
  // The first call, from the constructor, saves the old value before it overwrites it; the
  // destructor's call finds old_set_ true and only writes. A null value deletes the variable.
  void Set(const wchar_t *value) {
    if (!old_set_) {
      wchar_t buffer[1024];
      DWORD length = GetEnvironmentVariableW(L"TMP", buffer, 1024);
      if (length > 0 && length < 1024)
        old_ = std::wstring(buffer, length);
      old_set_ = true;
    }
    SetEnvironmentVariableW(L"TMP", value);
  }
  std::optional<std::wstring> old_;
  bool old_set_ = false;
#else
  static constexpr const char *kVariable = "TMPDIR";
  std::optional<std::string> old_;
#endif
};

bool IsEmpty(const std::filesystem::path &folder) {
  // A default-constructed iterator is the end, so the two are equal when the folder has no
  // entries. A folder that does not exist throws instead.
  return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

TEST(PageStore, SpillsPastItsLimitToAFileThatLeavesNothingBehind) {
  test_support::TempDir folder;
  // Declared after the folder, so the variable is restored before the folder is removed.
  TempFolderOverride override(folder.path());
  const uint64_t distant = (uint64_t{5} << 30) + 3; // past 32-bit offsets
  const std::string near_bytes = "near the start", distant_bytes = "five GiB in";
  {
    // The size ends exactly where the distant bytes do, far over the limit of 1024.
    PageStore store(distant + distant_bytes.size(), 1024);
    EXPECT_FALSE(store.in_memory());
    store.Write(7, reinterpret_cast<const uint8_t *>(near_bytes.data()), near_bytes.size());
    store.Write(distant, reinterpret_cast<const uint8_t *>(distant_bytes.data()), distant_bytes.size());
    std::string got(distant_bytes.size(), '\0');
    store.Read(distant, reinterpret_cast<uint8_t *>(&got[0]), got.size());
    EXPECT_EQ(got, distant_bytes);
    got.assign(near_bytes.size(), '\0');
    store.Read(7, reinterpret_cast<uint8_t *>(&got[0]), got.size());
    EXPECT_EQ(got, near_bytes);
#ifndef _WIN32
    // The name went when the file was made: a kill cannot leave it.
    EXPECT_TRUE(IsEmpty(folder.path()));
#endif
  }
  // The inner block has ended, so the store is destroyed by now; on Windows this is the one check
  // of the folder.
  EXPECT_TRUE(IsEmpty(folder.path()));
}

TEST(PageStore, KeepsWhatFitsInMemory) {
  test_support::TempDir folder;
  // With no such folder a scratch file could not be made, so the store must manage without one.
  TempFolderOverride override(folder.path() / "missing");
  // A size equal to the limit still counts as fitting.
  PageStore store(1024, 1024);
  EXPECT_TRUE(store.in_memory());
  const uint8_t bytes[] = {1, 2, 3};
  // Bytes 1021 to 1023, the last three of the store.
  store.Write(1021, bytes, 3);
  uint8_t got[3] = {};
  store.Read(1021, got, 3);
  EXPECT_EQ(std::string(got, got + 3), std::string(bytes, bytes + 3));
}

TEST(PageStore, AMissingTemporaryFolderIsOneClearError) {
  test_support::TempDir folder;
  TempFolderOverride override(folder.path() / "missing");
  try {
    // 2048 is over the limit of 1024, so the constructor itself needs the file and throws.
    PageStore store(2048, 1024);
    FAIL() << "a store without a folder";
  } catch (const ToolError &error) {
    EXPECT_NE(error.subject().find("missing"), std::string::npos) << error.what();
    EXPECT_EQ(error.problem(), "cannot make a scratch file for turning the page: no such folder");
  }
}

} // namespace
