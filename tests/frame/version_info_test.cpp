// The POSIX version resource functions: the tag library's block read from
// its file and queried, and damaged or foreign files that only fail.
#include "file_version_resource.h"
#include "temp_dir.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using test_support::TempDir;

// Reads the version block of a module in the usual Win32 order: ask for the size, allocate, copy,
// then look values up by path. ReadBlock does the first three steps and returns an empty vector
// when the size is 0; QueryText does the lookup on the bytes it is given. The fixture further down
// keeps the undamaged library in memory and one scratch file on disk, and runs the same chain over
// each damaged version of it. There a size of 0 is a good answer, but a size other than 0 obliges
// the copy to succeed.
std::vector<unsigned char> ReadBlock(const std::string &path) {
  DWORD handle = 99;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> block(size);
  if (size != 0) {
    EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), handle, size, block.data()));
  }
  return block;
}

// The length starts at 12345, so a query that forgets to set it is caught by the caller's check.
// The string returned ends at the terminating zero and is one shorter than the length: "51.180"
// has 6 characters, the length is 7.
std::string QueryText(const std::vector<unsigned char> &block, const char *name, UINT &length) {
  void *value = nullptr;
  length = 12345;
  if (!VerQueryValueA(block.data(), name, &value, &length))
    return "<failed>";
  return static_cast<const char *>(value);
}

TEST(VersionInfoTest, TheTagLibraryCarriesItsVersion) {
  std::vector<unsigned char> block = ReadBlock(RUZ_TAG_LIBRARY_FILE);
  ASSERT_FALSE(block.empty());

  void *value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  // The value is one pair of WORDs, language then code page. 1252 is 0x04E4, so the pair 0x0409
  // and 1252 spells the key 040904e4 used in the string queries below.
  ASSERT_EQ(length, 4u);
  const auto *words = static_cast<const WORD *>(value);
  EXPECT_EQ(words[0], 0x0409);
  EXPECT_EQ(words[1], 1252);

  EXPECT_EQ(QueryText(block, "\\StringFileInfo\\040904e4\\FileVersion", length), "51.180");
  EXPECT_EQ(length, 7u) << "characters with the terminating zero";
  // Same path in other letter case: every part of it is matched without regard to case.
  EXPECT_EQ(QueryText(block, "\\STRINGFILEINFO\\040904E4\\fileversion", length), "51.180");
}

TEST(VersionInfoTest, QueriesForWhatTheBlockDoesNotHoldFail) {
  std::vector<unsigned char> block = ReadBlock(RUZ_TAG_LIBRARY_FILE);
  ASSERT_FALSE(block.empty());
  // In order: another language, a name not held, a step below a value, a trailing backslash, two
  // inner or unknown nodes, the root, an empty path, and a path without its leading backslash.
  for (const char *name :
       {"\\StringFileInfo\\040704e4\\FileVersion", "\\StringFileInfo\\040904e4\\ProductName",
        "\\StringFileInfo\\040904e4\\FileVersion\\more", "\\StringFileInfo\\040904e4\\",
        "\\StringFileInfo", "\\VarFileInfo\\Other", "\\", "", "StringFileInfo\\040904e4\\FileVersion"}) {
    // Both outputs start with something other than zero, so the checks below prove that a failed
    // query clears them.
    void *value = &block;
    UINT length = 5;
    EXPECT_FALSE(VerQueryValueA(block.data(), name, &value, &length)) << name;
    EXPECT_EQ(value, nullptr) << name;
    EXPECT_EQ(length, 0u) << name;
  }
}

TEST(VersionInfoTest, TheBlockIsCopiedOnlyWhole) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(RUZ_TAG_LIBRARY_FILE, &handle);
  ASSERT_GT(size, sizeof(file_version_resource::Header));
  // The fill value shows whether a refused copy has touched the buffer: one byte too few must
  // leave block[0] at 0xEE, not give a cut block.
  std::vector<unsigned char> block(size, 0xEE);
  EXPECT_FALSE(GetFileVersionInfoA(RUZ_TAG_LIBRARY_FILE, 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(block[0], 0xEE);
  EXPECT_FALSE(GetFileVersionInfoA(RUZ_TAG_LIBRARY_FILE, 0, size, nullptr));
}

TEST(VersionInfoTest, FilesWithoutABlock) {
  TempDir dir;
  test_support::WriteBytes(dir / "text.dll", "not a module at all");
  const std::string text = (dir / "text.dll").string();
  const std::string missing = (dir / "missing.dll").string();
  const struct {
    const char *path;
    DWORD error;
  } cases[] = {{text.c_str(), ERROR_BAD_FORMAT},
               {missing.c_str(), ERROR_FILE_NOT_FOUND},
               {RUZ_MODULE_WITHOUT_VERSION, ERROR_RESOURCE_TYPE_NOT_FOUND},
               {"", ERROR_INVALID_PARAMETER}};
  for (const auto &c : cases) {
    // Clears the code left by the case before, so each comparison sees an error set by its own
    // call.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeA(c.path, nullptr), 0u) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

// Copies of the tag library damaged in every byte of the places the
// reader looks at, and cut at many lengths: none may make it read out of
// bounds (the sanitizer watches); each either fails or gives a valid block.
class DamagedModuleTest : public ::testing::Test {
protected:
  void SetUp() override { original_ = test_support::ReadBytes(RUZ_TAG_LIBRARY_FILE); }

  // Reads the version of bytes written to a file; checks what comes back.
  void Probe(const std::string &bytes) {
    test_support::WriteBytes(path_, bytes);
    ProbeFile();
  }

  // A file that is refused ends the probe quietly. The text found is not compared, since the
  // damage may have changed it; the query is made so that the lookup walks the damaged block too.
  void ProbeFile() {
    DWORD size = GetFileVersionInfoSizeA(path_.string().c_str(), nullptr);
    if (size == 0)
      return;
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path_.string().c_str(), 0, size, block.data()));
    UINT length = 0;
    QueryText(block, "\\StringFileInfo\\040904e4\\FileVersion", length);
  }

  // Opening for both input and output keeps the rest of the file, where output alone would
  // truncate it. The stream closes on return, so the byte is in the file before the next probe.
  void Patch(std::size_t offset, char value) {
    std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(value);
  }

  // The 8 bytes at 0x28 hold the file offset of the section header table. They are copied out
  // because the string's data need not be aligned for a uint64_t.
  std::size_t SectionTableOffset() const {
    uint64_t offset = 0;
    std::memcpy(&offset, original_.data() + 0x28, sizeof offset); // 64-bit ELF header
    return static_cast<std::size_t>(offset);
  }

  // Must stay declared before path_, whose initializer uses it.
  TempDir dir_;
  std::filesystem::path path_ = dir_ / "damaged.so";
  std::string original_;
};

TEST_F(DamagedModuleTest, CutAtManyLengths) {
  const std::size_t size = original_.size();
  const std::size_t table = SectionTableOffset();
  ASSERT_GT(size, 4096u);
  ASSERT_LT(table, size);
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length < 4096; length += 61) // the file header and more
    lengths.push_back(length);
  // The step grows with the file, so this stretch takes at most 64 cuts; the added 1 keeps the
  // step above zero.
  for (std::size_t length = 4096; length < table; length += size / 64 + 1)
    lengths.push_back(length);
  // Section headers are 64 bytes long and 7 does not divide that, so the cuts fall at different
  // places within successive headers.
  for (std::size_t length = table; length < size; length += 7) // within the section headers
    lengths.push_back(length);
  // Steps of 7 can jump over the cut that loses just the last byte.
  lengths.push_back(size - 1);
  for (std::size_t length : lengths)
    Probe(original_.substr(0, length));
}

TEST_F(DamagedModuleTest, EveryHeaderByteDamaged) {
  // Byte 4 of an ELF file is its class, and 2 means 64-bit. SectionTableOffset and the 64 header
  // bytes damaged below hold for that class only.
  ASSERT_EQ(original_[4], 2) << "a 64-bit module";
  const std::size_t table = SectionTableOffset();
  ASSERT_LT(table, original_.size());
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < 64; ++i)
    offsets.push_back(i);
  for (std::size_t i = table; i < original_.size(); ++i)
    offsets.push_back(i);
  test_support::WriteBytes(path_, original_);
  for (std::size_t offset : offsets) {
    for (char value : {'\x00', '\x7F', '\xFF'}) {
      Patch(offset, value);
      ProbeFile();
    }
    // Puts the true byte back, so that each probe sees a file with a single damaged byte.
    Patch(offset, original_[offset]);
  }
}

TEST_F(DamagedModuleTest, ADamagedBlockIsRefused) {
  // The block is the marker with the first name right after its header; the
  // marker alone may also stand among the module's constants.
  std::size_t at = original_.find("VERBLOCK");
  while (at != std::string::npos &&
         original_.compare(at + 16, std::strlen(file_version_resource::kFileVersionName),
                           file_version_resource::kFileVersionName) != 0)
    at = original_.find("VERBLOCK", at + 1);
  ASSERT_NE(at, std::string::npos);
  std::string bytes = original_;
  bytes[at] = 'X';
  test_support::WriteBytes(path_, bytes);
  EXPECT_EQ(GetFileVersionInfoSizeA(path_.string().c_str(), nullptr), 0u);
  // Starts again from the undamaged bytes: with the marker whole, the refusal can only come from
  // the size.
  bytes = original_;
  const uint32_t too_large = 0x10000;
  std::memcpy(&bytes[at + 8], &too_large, sizeof too_large); // more than the section holds
  test_support::WriteBytes(path_, bytes);
  EXPECT_EQ(GetFileVersionInfoSizeA(path_.string().c_str(), nullptr), 0u);
}

} // namespace
