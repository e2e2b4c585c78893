// A host keeps CALS images in its own memory under mem: names; the driver
// reads and writes them through the memory stream driver exactly as files.
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "temp_dir.h"
#include "vezavoru/vezavoru.h"
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>

#include <string>

using test_support::SetAsciiName;
using test_support::SetDocLong;

namespace {

// Writes and reads one-page CALS documents through the driver, under a disk path or a mem: name,
// and compares the two. WritePage and ReadPage take either kind of name and carry attributes and
// data in a Page. ZidedorPut hands the bytes of a disk file to the memory driver, and Take fetches
// back what a document wrote there, so each direction is checked against a real file.
struct Page {
  intptr_t width = 0, length = 0, orientation = 0;
  std::string data;
};

// The value starts at -1, which no attribute of the sample has, so a failed read cannot pass for a
// match.
intptr_t LongOf(CalsPage *page, int32_t id) {
  intptr_t value = -1;
  EXPECT_EQ(TagGetLong(TagListFind(RuzIvozPageTags(page), id), &value), 0) << id;
  return value;
}

// Writes a page of the given attributes and data to name, created afresh.
void WritePage(const std::string &name, const Page &page) {
  CalsDoc *doc = nullptr;
  ASSERT_EQ(RuzIvozNew(&doc), 0);
  SetAsciiName(doc, name);
  SetDocLong(doc, TAG_OPEN_FLAGS, OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING | 2);
  ASSERT_EQ(RuzIvozDocOpen(doc), 0) << name;
  CalsPage *out = nullptr;
  ASSERT_EQ(RuzIvozPageOpen(doc, &out, 1, RUZIVOZ_PAGE_WRITE), 0);
  TagList tags = RuzIvozPageTags(out);
  TagSetLong(TagListFind(tags, TAG_IMAGE_WIDTH), page.width);
  TagSetLong(TagListFind(tags, TAG_IMAGE_LENGTH), page.length);
  TagSetLong(TagListFind(tags, TAG_ORIENTATION), page.orientation);
  EXPECT_EQ(RuzIvozPageWrite(out, page.data.data(), static_cast<int32_t>(page.data.size())),
            static_cast<int32_t>(page.data.size()));
  RuzIvozPageClose(out);
  RuzIvozFree(doc);
}

Page ReadPage(const std::string &name) {
  Page page;
  CalsDoc *doc = nullptr;
  EXPECT_EQ(RuzIvozNew(&doc), 0);
  SetAsciiName(doc, name);
  SetDocLong(doc, TAG_OPEN_FLAGS, 0);
  EXPECT_EQ(RuzIvozDocOpen(doc), 0) << name;
  CalsPage *in = nullptr;
  EXPECT_EQ(RuzIvozPageOpen(doc, &in, 1, RUZIVOZ_PAGE_READ), 0) << name;
  // A failed expectation does not stop the function, so a page that did not open is skipped here
  // and comes back with zeros and no data.
  if (in != nullptr) {
    page.width = LongOf(in, TAG_IMAGE_WIDTH);
    page.length = LongOf(in, TAG_IMAGE_LENGTH);
    page.orientation = LongOf(in, TAG_ORIENTATION);
    // Smaller than the sample's 30000 bytes, so the page is put together from at least six reads.
    char piece[5000];
    int32_t got;
    while ((got = RuzIvozPageRead(in, piece, sizeof piece)) > 0)
      page.data.append(piece, static_cast<size_t>(got));
    // The loop ends on zero and on negative results alike; the document's error tells the end of
    // the page from a read that failed.
    EXPECT_EQ(RuzIvozError(doc), ERR_END_OF_DATA);
  }
  RuzIvozFree(doc);
  return page;
}

// Asks for the size first, then expects the copy to return exactly that many bytes.
std::string Take(const char *name) {
  int32_t size = 0;
  EXPECT_EQ(ZidedorSize(name, &size), 0) << name;
  std::string bytes(static_cast<size_t>(size), '\0');
  EXPECT_EQ(ZidedorGet(name, bytes.data(), size), size);
  return bytes;
}

Page Sample() {
  Page page{2480, 3508, 2, std::string()};
  // The product alone would repeat every 256 bytes; the shifted index changes that, so a block
  // read from the wrong place shows. Byte 0 is 0, while byte 256 is 0 ^ 2 = 2.
  for (int i = 0; i < 30000; ++i)
    page.data.push_back(static_cast<char>((i * 131) ^ (i >> 7)));
  return page;
}

TEST(MemDocuments, APageHeldInMemoryReadsAsTheSameFileOnDisk) {
  test_support::TempDir dir;
  const std::string path = (dir / "scan.cal").u8string();
  WritePage(path, Sample());
  const std::string file = test_support::ReadBytes(dir / "scan.cal");
  ASSERT_EQ(ZidedorPut("mem:scan", file.data(), static_cast<int32_t>(file.size())), 0);

  Page from_disk = ReadPage(path);
  Page from_memory = ReadPage("mem:scan");
  EXPECT_EQ(from_memory.width, 2480);
  EXPECT_EQ(from_memory.length, 3508);
  EXPECT_EQ(from_memory.orientation, 2);
  EXPECT_EQ(from_memory.width, from_disk.width);
  EXPECT_EQ(from_memory.length, from_disk.length);
  EXPECT_EQ(from_memory.orientation, from_disk.orientation);
  EXPECT_EQ(from_memory.data, from_disk.data);
  EXPECT_EQ(from_memory.data, Sample().data);
}

TEST(MemDocuments, APageWrittenToMemoryHasTheBytesOfTheSamePageOnDisk) {
  test_support::TempDir dir;
  WritePage((dir / "out.cal").u8string(), Sample());
  WritePage("mem:out", Sample());
  const std::string in_memory = Take("mem:out");
  // The CALS header takes 2048 bytes and the data follows unpadded: 2048 + 30000 = 32048.
  EXPECT_EQ(in_memory.size(), 2048u + Sample().data.size());
  EXPECT_EQ(in_memory, test_support::ReadBytes(dir / "out.cal"));
}

} // namespace
