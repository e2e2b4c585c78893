// A CALS file read through the driver module from http:, https: and ftp:
// URLs, as a host reads it: the same page attributes and the same coded
// bytes as from the local file.
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "temp_dir.h"
#include "test_servers.h"
#include "vezavoru/vezavoru.h"
#include "wininet_differences.h"

#include <gtest/gtest.h>

#include <string>

using test_support::ReadBytes;
using test_support::Servers;
using test_support::SetAsciiName;
using test_support::SetDocLong;
using test_support::WriteBytes;

namespace {

constexpr std::size_t kHeaderSize = 2048;

// A real header (1728 by 2200 pels) and coded data of an awkward length.
std::string CalsFile() {
  std::string file = ReadBytes(RUZ_FIXTURE_DIR "/header_1728x2200_180deg_204dpi.hdr");
  uint32_t state = 11;
  for (int i = 0; i < 70001; ++i) {
    state = state * 1103515245u + 12345u;
    file += static_cast<char>(state >> 24);
  }
  return file;
}

// Names in the served directory are the tests' own: test programs of one
// run share the servers.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

struct PageContent {
  int32_t open_result = 0;
  intptr_t width = 0;
  intptr_t length = 0;
  std::string data;
};

// Opens the document's first page and reads its coded data to the end.
PageContent ReadFirstPage(CalsDoc *doc) {
  PageContent content;
  content.open_result = RuzIvozDocOpen(doc);
  if (content.open_result < 0)
    return content;
  CalsPage *page = nullptr;
  content.open_result = RuzIvozPageOpen(doc, &page, 1, RUZIVOZ_PAGE_READ);
  if (content.open_result < 0)
    return content;
  TagGetLong(TagListFind(RuzIvozPageTags(page), 256), &content.width);
  TagGetLong(TagListFind(RuzIvozPageTags(page), 257), &content.length);
  char buffer[5000];
  int32_t got;
  while ((got = RuzIvozPageRead(page, buffer, sizeof buffer)) > 0)
    content.data.append(buffer, static_cast<std::size_t>(got));
  EXPECT_EQ(RuzIvozError(doc), ERR_END_OF_DATA);
  EXPECT_EQ(RuzIvozPageClose(page), 0);
  return content;
}

class UrlDocument : public ::testing::Test {
protected:
  void SetUp() override {
    servers_ = Servers();
    ASSERT_NE(servers_, nullptr) << "the test servers did not start";
    ASSERT_EQ(RuzIvozNew(&doc_), 0);
  }
  void TearDown() override {
    if (doc_ != nullptr)
      RuzIvozFree(doc_);
  }

  const test_support::TestServers *servers_ = nullptr;
  CalsDoc *doc_ = nullptr;
};

// A document on each scheme. Opening one seeks to its end, through WinINet's
// file pointer for http: and https:.
class UrlDocumentScheme : public UrlDocument, public ::testing::WithParamInterface<const char *> {
protected:
  void SetUp() override {
    const std::string server = GetParam();
    if (const char *why = url_test::TestAuthorityUntrusted(); why && server == "https")
      GTEST_SKIP() << why;
    if (const char *why = url_test::NoFilePointer(); why && server != "ftp")
      GTEST_SKIP() << why;
    UrlDocument::SetUp();
  }
};

INSTANTIATE_TEST_SUITE_P(Schemes, UrlDocumentScheme, ::testing::Values("http", "https", "ftp"),
                         [](const auto &info) { return std::string(info.param); });

TEST_P(UrlDocumentScheme, APageReadsTheSameAsFromTheLocalFile) {
  const std::string file = CalsFile();
  const std::string name = std::string("document-") + GetParam() + ".cal";
  WriteBytes(servers_->root / name, file);

  SetAsciiName(doc_, (servers_->root / name).u8string());
  PageContent local = ReadFirstPage(doc_);
  ASSERT_EQ(local.open_result, 0);
  EXPECT_EQ(local.width, 1728);
  EXPECT_EQ(local.length, 2200);
  ASSERT_TRUE(local.data == file.substr(kHeaderSize));

  CalsDoc *doc = nullptr;
  ASSERT_EQ(RuzIvozNew(&doc), 0);
  SetAsciiName(doc, servers_->Url(GetParam(), name));
  PageContent remote = ReadFirstPage(doc);
  EXPECT_EQ(remote.open_result, 0);
  EXPECT_EQ(remote.width, local.width);
  EXPECT_EQ(remote.length, local.length);
  EXPECT_TRUE(remote.data == local.data);
  EXPECT_EQ(RuzIvozFree(doc), 0);
}

TEST_F(UrlDocument, ANameRelativeToTheBaseUrlTagIsRead) {
  const std::string file = CalsFile();
  const std::string name = std::string("relative-") + TestName() + ".cal";
  WriteBytes(servers_->root / name, file);
  WString base;
  for (char c : servers_->Url("ftp", "index.txt"))
    base.push_back(static_cast<WCHAR>(c));
  SetAsciiName(doc_, name);
  SetDocLong(doc_, TAG_BASE_URL, reinterpret_cast<intptr_t>(base.c_str()));
  PageContent remote = ReadFirstPage(doc_);
  EXPECT_EQ(remote.open_result, 0);
  EXPECT_EQ(remote.width, 1728);
  EXPECT_TRUE(remote.data == file.substr(kHeaderSize));
}

TEST_F(UrlDocument, AUrlDocumentCannotBeWritten) {
  const std::string file = CalsFile();
  const std::string name = std::string("readonly-") + TestName() + ".cal";
  WriteBytes(servers_->root / name, file);
  SetAsciiName(doc_, servers_->Url("ftp", name));
  ASSERT_EQ(RuzIvozDocOpen(doc_), 0);
  CalsPage *page = nullptr;
  ASSERT_EQ(RuzIvozPageOpen(doc_, &page, 1, RUZIVOZ_PAGE_WRITE), 0);
  EXPECT_EQ(RuzIvozPageWrite(page, "data", 4), -1);
  EXPECT_EQ(RuzIvozError(doc_), ERR_ACCESS);
  RuzIvozPageClose(page);
  EXPECT_EQ(ReadBytes(servers_->root / name), file);
}

} // namespace
