// The module entry routine counts process attachments and refuses a detach
// it has not counted. This program links no entry hook, so the count
// starts at 0.
#include "dllmain.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleEntryTest, ADetachWithNothingCountedFails) {
  ASSERT_EQ(ModuleAttachmentCount(), 0);
  EXPECT_EQ(ModuleEntry(DLL_PROCESS_DETACH), FALSE);
  EXPECT_EQ(ModuleAttachmentCount(), 0);
}

TEST(ModuleEntryTest, AttachesAndDetachesAreCounted) {
  EXPECT_EQ(ModuleEntry(DLL_PROCESS_ATTACH), TRUE);
  EXPECT_EQ(ModuleEntry(DLL_PROCESS_ATTACH), TRUE);
  EXPECT_EQ(ModuleAttachmentCount(), 2);
  EXPECT_EQ(ModuleEntry(DLL_PROCESS_DETACH), TRUE);
  EXPECT_EQ(ModuleEntry(DLL_PROCESS_DETACH), TRUE);
  EXPECT_EQ(ModuleAttachmentCount(), 0);
  EXPECT_EQ(ModuleEntry(DLL_PROCESS_DETACH), FALSE);
  EXPECT_EQ(ModuleAttachmentCount(), 0);
}

TEST(ModuleEntryTest, ThreadNoticesChangeNothing) {
  EXPECT_EQ(ModuleEntry(DLL_THREAD_ATTACH), TRUE);
  EXPECT_EQ(ModuleEntry(DLL_THREAD_DETACH), TRUE);
  EXPECT_EQ(ModuleAttachmentCount(), 0);
}

} // namespace
