// Stream driver libraries that cannot serve their prefix: a table older
// than version 3 (unloaded at once), no table export at all (stays loaded),
// or no library (failed once). The prefix then goes to the other branches
// for good, and nothing is loaded a second time.
#include "builtin_streams.h"
#include "fixture_access.h"
#include "rio_route.h"
#include "ruzivoz/errors.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

#if defined(EXPECT_ABSENT)
std::filesystem::path OwnDirectory() {
  char path[4096] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return std::filesystem::path(path).parent_path();
}
#endif

TEST(UnusableDriver, PrefixFallsToTheLocalBranchAndLoadingIsNotRetried) {
  RioEntry *entry = RioFind(WSTR("mem:x"));
  ASSERT_NE(entry, nullptr);
  // Local files never touch the row.
  test_support::TempDir dir;
  test_support::WriteBytes(dir / "local.cal", "local");
  int32_t local = StreamOpen(test_support::ToW(dir / "local.cal").c_str(), 0, 0, nullptr, 0);
  ASSERT_GT(local, 0);
  StreamClose(local);
  EXPECT_EQ(entry->module.load(), nullptr);
  EXPECT_EQ(entry->failed.load(), 0);

  EXPECT_EQ(StreamOpen(WSTR("mem:scan"), 0, 0, nullptr, 0), ERR_OPEN);
  EXPECT_EQ(entry->funcs.load(), nullptr);
#if defined(EXPECT_LOADED_WITHOUT_TABLE)
  HMODULE loaded = entry->module.load();
  EXPECT_NE(loaded, nullptr);
  EXPECT_EQ(rio_test::LoadedFixture(), loaded) << "the library stays loaded";
  EXPECT_EQ(entry->failed.load(), 0);
#else
  EXPECT_EQ(entry->module.load(), nullptr);
  EXPECT_EQ(rio_test::LoadedFixture(), nullptr) << "nothing stays loaded";
  EXPECT_EQ(entry->failed.load(), 1);
#endif

#if defined(EXPECT_ABSENT)
  // Even once a library appears under the name, the row is not tried again.
  std::filesystem::copy_file(OwnDirectory() / SPARE_FIXTURE_FILE,
                             OwnDirectory() / FIXTURE_FILE,
                             std::filesystem::copy_options::overwrite_existing);
#endif
  EXPECT_EQ(StreamOpen(WSTR("mem:scan"), 0, 0, nullptr, 0), ERR_OPEN);
  EXPECT_EQ(StreamRemove(WSTR("mem:scan"), 0), ERR_NOT_FOUND) << "a local remove";
#if defined(EXPECT_LOADED_WITHOUT_TABLE)
  EXPECT_EQ(entry->module.load(), loaded);
#else
  EXPECT_EQ(rio_test::LoadedFixture(), nullptr);
#endif
  EXPECT_EQ(entry->funcs.load(), nullptr);
#if defined(EXPECT_ABSENT)
  std::filesystem::remove(OwnDirectory() / FIXTURE_FILE);
#endif
}

} // namespace
