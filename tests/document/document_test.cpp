// Documents over real files: the open-or-create outcomes, identification,
// refusal, the stream-table getters and the ownership of tag lists.
#include "builtin_streams.h"
#include "handle_table.h"
#include "records.h"
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "temp_dir.h"
#include "vezavoru/vezavoru.h"

#include <gtest/gtest.h>

#include <cstring>

using test_support::ReadBytes;
using test_support::SetAsciiName;
using test_support::SetDocLong;
using test_support::TempDir;
using test_support::WriteBytes;

namespace {

// Runs documents through the library's C interface against real files in a temporary directory,
// and checks return codes, the recorded last error, the fields of the document record and the
// bytes left on disk. An open takes its file name and flags from the document's tag list, so tests
// fill the tags before they call RuzIvozDocOpen. The fixture gives each of its tests one new
// document. Table-driven tests make another per case, so that no handle, error or tag carries over
// from the case before.
const std::string kHeaderStart = "srcdocid: NONE" + std::string(114, ' ');

class Document : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(RuzIvozNew(&doc_), 0); }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp fails, and the pointer may then still be
    // null.
    if (doc_ != nullptr)
      RuzIvozFree(doc_);
  }
  void Name(const std::filesystem::path &path) { SetAsciiName(doc_, path.u8string()); }
  void SetLong(int32_t id, intptr_t value) { SetDocLong(doc_, id, value); }

  // A member, so it is destroyed after TearDown has freed the document and the directory outlasts
  // its streams.
  TempDir dir_;
  CalsDoc *doc_ = nullptr;
};

// The bits 0x10000 and 0x20000 together pick the outcome. The first alone creates only what is
// missing, the second alone fails whether or not the file exists, and both create every time. Each
// row is run with and without the file.
TEST_F(Document, OpenFlagsDecideBetweenOpeningAndCreating) {
  enum Outcome { kOpened, kCreated, kFails };
  const struct {
    int32_t flags;
    Outcome existing;
    Outcome missing;
  } cases[] = {
      {0x00002, kOpened, kFails},
      {0x10002, kOpened, kCreated},
      {0x20002, kFails, kFails},
      {0x30002, kCreated, kCreated}, // an existing file is created afresh
  };
  for (const auto &c : cases) {
    for (bool exists : {true, false}) {
      SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.flags << " exists " << exists);
      CalsDoc *doc = nullptr;
      ASSERT_EQ(RuzIvozNew(&doc), 0);
      auto path = dir_ / "outcome.cal";
      // All rounds share one path, so a file left by the round before would spoil the case where
      // it must be missing.
      std::filesystem::remove(path);
      if (exists)
        WriteBytes(path, kHeaderStart);
      SetAsciiName(doc, path.u8string());
      SetDocLong(doc, TAG_OPEN_FLAGS, c.flags);

      Outcome expected = exists ? c.existing : c.missing;
      int32_t result = RuzIvozDocOpen(doc);
      switch (expected) {
      case kOpened:
        EXPECT_EQ(result, 0);
        EXPECT_EQ(RuzIvozDocPageCount(doc), 1);
        // One record of 14 + 114 = 128 bytes.
        EXPECT_EQ(doc->file_size, static_cast<int32_t>(kHeaderStart.size()));
        break;
      case kCreated:
        EXPECT_EQ(result, 0);
        // A created document has no page yet, while an opened one counts 1.
        EXPECT_EQ(RuzIvozDocPageCount(doc), 0);
        EXPECT_EQ(doc->is_new, 1);
        break;
      case kFails:
        EXPECT_EQ(result, ERR_OPEN);
        EXPECT_EQ(RuzIvozError(doc), ERR_OPEN);
        break;
      }
      // The disk is looked at only after the free, so anything written while a document goes away
      // would show as well. A created file must stay empty, an opened or refused one unchanged,
      // and a missing one must not appear through a failed open.
      RuzIvozFree(doc);
      if (expected == kCreated)
        EXPECT_EQ(ReadBytes(path), "");
      else if (exists)
        EXPECT_EQ(ReadBytes(path), kHeaderStart);
      else
        EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

// The ninth byte is the colon: "srcdocid" has only eight bytes and is refused, and so is a
// semicolon in that place. Letter case counts, and the spelling "scrdocid:" is accepted too.
// Nothing has to follow the nine bytes.
TEST_F(Document, IdentifiesCalsFilesByTheirFirstNineBytes) {
  const struct {
    std::string bytes;
    int32_t result;
  } cases[] = {
      {"", ERR_BAD_FILE},
      {"srcdocid:", 0},
      {"scrdocid: NONE", 0},
      {"SRCDOCID: NONE", ERR_BAD_FILE},
      {"srcdocid", ERR_BAD_FILE},
      {"srcdocid; NONE", ERR_BAD_FILE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    CalsDoc *doc = nullptr;
    ASSERT_EQ(RuzIvozNew(&doc), 0);
    auto path = dir_ / "id.cal";
    WriteBytes(path, c.bytes);
    SetAsciiName(doc, path.u8string());
    EXPECT_EQ(RuzIvozDocOpen(doc), c.result);
    EXPECT_EQ(RuzIvozError(doc), c.result);
    // The size is filled in for refused files too, and is 0 for the empty one.
    EXPECT_EQ(doc->file_size, static_cast<int32_t>(c.bytes.size()));
    // Identified or not, the stream stays open until the document closes.
    int32_t handle = doc->handle;
    ASSERT_GT(handle, 0);
    EXPECT_NE(LookupStream(handle), nullptr);
    if (c.result == 0) {
      // Reading the identifying bytes must not show in the position, which still stands at the
      // start.
      EXPECT_EQ(doc->position, 0);
      EXPECT_EQ(RuzIvozDocPageCount(doc), 1);
    }
    EXPECT_EQ(RuzIvozDocClose(doc), 0);
    EXPECT_EQ(LookupStream(handle), nullptr);
    EXPECT_EQ(doc->handle, -1);
    EXPECT_EQ(RuzIvozDocClose(doc), 0); // a second close closes nothing
    RuzIvozFree(doc);
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

TEST_F(Document, UnsupportedOptionRefusesWithoutRecordingAndLastErrorPersists) {
  auto missing = dir_ / "nowhere" / "missing.cal";
  Name(missing);
  SetLong(TAG_OPEN_FLAGS, 0x2);
  EXPECT_EQ(RuzIvozDocOpen(doc_), ERR_OPEN);
  EXPECT_EQ(RuzIvozError(doc_), ERR_OPEN);

  // A new document's list lacks this tag, so it has to be added before a value can be set.
  ASSERT_EQ(TagListAdd(RuzIvozDocTags(doc_), TagCreate(TAG_UNSUPPORTED_OPTION, TAG_TYPE_LONG, 0)),
            0);
  SetLong(TAG_UNSUPPORTED_OPTION, 1);
  // The name still points to the missing file, which gave ERR_OPEN above. Getting ERR_BAD_FILE
  // instead shows that the option decides the result before the missing file can.
  EXPECT_EQ(RuzIvozDocOpen(doc_), ERR_BAD_FILE);
  EXPECT_EQ(RuzIvozError(doc_), ERR_OPEN); // the refusal records nothing

  // Value 0 lets the open go on; success does not clear the last error.
  SetLong(TAG_UNSUPPORTED_OPTION, 0);
  auto path = dir_ / "ok.cal";
  WriteBytes(path, kHeaderStart);
  Name(path);
  EXPECT_EQ(RuzIvozDocOpen(doc_), 0);
  EXPECT_EQ(RuzIvozError(doc_), ERR_OPEN);
  EXPECT_EQ(RuzIvozDocPageCount(doc_), 1);
}

// Opens three files in a row on one document without a close between them. The flags stay at their
// default 0x10002, so existing files are opened and the missing one is created.
TEST_F(Document, SecondOpenStartsAfresh) {
  auto bad = dir_ / "bad.cal";
  WriteBytes(bad, "not a cals file");
  Name(bad);
  EXPECT_EQ(RuzIvozDocOpen(doc_), ERR_BAD_FILE);
  // Kept because the next open replaces the field, and the old handle is needed to see that its
  // stream is gone.
  int32_t first = doc_->handle;
  ASSERT_GT(first, 0);

  auto good = dir_ / "good.cal";
  WriteBytes(good, kHeaderStart);
  Name(good);
  EXPECT_EQ(RuzIvozDocOpen(doc_), 0);
  EXPECT_EQ(LookupStream(first), nullptr) << "the first stream was closed";
  EXPECT_EQ(doc_->position, 0);
  EXPECT_EQ(doc_->file_size, static_cast<int32_t>(kHeaderStart.size()));

  // A document that created its file is fresh again for the next open.
  auto created = dir_ / "created.cal";
  Name(created);
  EXPECT_EQ(RuzIvozDocOpen(doc_), 0);
  EXPECT_EQ(doc_->is_new, 1);
  // The file before had 128 bytes, so a size carried over from it would show here.
  EXPECT_EQ(doc_->file_size, 0);
  EXPECT_EQ(doc_->position, 0);
}

TEST_F(Document, PageCountAndPageCheck) {
  EXPECT_EQ(RuzIvozDocPageCount(doc_), 1); // never opened
  auto path = dir_ / "new.cal";
  Name(path);
  ASSERT_EQ(RuzIvozDocOpen(doc_), 0);
  EXPECT_EQ(RuzIvozDocPageCount(doc_), 0);
  int32_t checked = 0;
  // Page 99 passes although the document has no page, and the result written is 1. The result
  // pointer may be null.
  EXPECT_EQ(RuzIvozDocPageCheck(doc_, 99, &checked), 0);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(RuzIvozDocPageCheck(doc_, 0, nullptr), 0);
  // Moving and deleting also report success here, with no page to act on.
  EXPECT_EQ(RuzIvozDocPageMove(doc_, 1, 2, 3), 0);
  EXPECT_EQ(RuzIvozDocPageDelete(doc_, 1, 2), 0);
}

TEST_F(Document, StreamTableGettersBeforeAndAfterSetting) {
  IOFuncs table;
  // Filled with a pattern first, so that a byte the getter fails to write differs from the
  // built-in table in the comparison of the whole struct.
  std::memset(&table, 0xAB, sizeof table);
  ASSERT_EQ(RuzIvozGetIOFns(doc_, &table), 0);
  const IOFuncs &ansi = AnsiBuiltinTable();
  EXPECT_EQ(std::memcmp(&table, &ansi, sizeof table), 0);
  ASSERT_EQ(RuzIvozGetIOFnsW(doc_, &table), 0);
  const IOFuncs &wide = WideBuiltinTable();
  EXPECT_EQ(std::memcmp(&table, &wide, sizeof table), 0);

  // Any table, reserved slots included, comes back as it was set.
  IOFuncs custom;
  std::memset(&custom, 0, sizeof custom);
  // The high half is set as well, to show that the version comes back unreduced.
  custom.version = 0x12340003;
  custom.read = wide.read;
  // The values 0x1000 to 0x1004 all differ, so slots that changed places would be noticed. They
  // serve only as bit patterns and point to nothing.
  for (std::size_t i = 0; i < 5; ++i)
    custom.reserved[i] = reinterpret_cast<void *>(0x1000 + i);
  ASSERT_EQ(RuzIvozSetIOFns(doc_, &custom), 0);
  for (auto getter : {RuzIvozGetIOFns, RuzIvozGetIOFnsW}) {
    // Cleared so that the second getter cannot pass on what the first one wrote.
    std::memset(&table, 0, sizeof table);
    ASSERT_EQ(getter(doc_, &table), 0);
    EXPECT_EQ(std::memcmp(&table, &custom, sizeof table), 0);
  }
  // The wide built-in table set again stays a plain copy for both getters.
  ASSERT_EQ(RuzIvozSetIOFnsW(doc_, &wide), 0);
  // Before any table was set this getter gave the ANSI built-ins; now it must give the wide table,
  // unconverted.
  ASSERT_EQ(RuzIvozGetIOFns(doc_, &table), 0);
  EXPECT_EQ(table.version, 4u);
  EXPECT_EQ(table.open, wide.open);
}

// The page function is handed a document here and must find the list in its head. Comparing
// addresses asks for more than equal behaviour: two separate functions with the same body would
// fail.
TEST_F(Document, TagsOfDocumentsAndPagesComeFromOneFunction) {
  EXPECT_EQ(RuzIvozDocTags(doc_), doc_->head.tags);
  EXPECT_EQ(RuzIvozPageTags(doc_), doc_->head.tags);
  EXPECT_EQ(reinterpret_cast<void *>(&RuzIvozPageTags), reinterpret_cast<void *>(&RuzIvozDocTags));
  EXPECT_EQ(reinterpret_cast<void *>(&RuzIvozSetIOFnsW),
            reinterpret_cast<void *>(&RuzIvozSetIOFns));
}

TEST(DocumentTags, NewBuildsTheDefaultListInOrder) {
  CalsDoc *doc = nullptr;
  ASSERT_EQ(RuzIvozNew(&doc), 0);
  TagList tags = RuzIvozDocTags(doc);
  const struct {
    int32_t id;
    intptr_t value;
  } longs[] = {{TAG_FILE_FORMAT, 0xC0000},
               {TAG_OPEN_PARAM, 0x5A454C56},
               {TAG_BASE_URL, 0},
               {TAG_OPEN_FLAGS, 0x10002},
               {TAG_BYTE_ORDER, 0x4949}};
  for (const auto &l : longs) {
    // Starts at -1 because TAG_BASE_URL is expected to be 0, which a getter that wrote nothing
    // could otherwise seem to give.
    intptr_t value = -1;
    EXPECT_EQ(TagGetLong(TagListFind(tags, l.id), &value), 0) << l.id;
    EXPECT_EQ(value, l.value) << l.id;
  }
  // A rational is two 32-bit numbers, numerator then denominator, so this is 300/1.
  int32_t resolution[2] = {};
  EXPECT_EQ(TagGetData(TagListFind(tags, TAG_XRESOLUTION), 0, TAG_TYPE_RATIONAL, 1, resolution), 0);
  EXPECT_EQ(resolution[0], 300);
  EXPECT_EQ(resolution[1], 1);
  EXPECT_NE(TagListFind(tags, TAG_FILE_NAME), nullptr);
  EXPECT_EQ(TagListFind(tags, TAG_UNSUPPORTED_OPTION), nullptr);
  EXPECT_EQ(doc->owns_tags, 1);
  EXPECT_EQ(doc->handle, -1);
  EXPECT_EQ(doc->default_io, 1);
  RuzIvozFree(doc); // the leak checker sees the list go
}

// A list passed to RuzIvozNew2 stays the caller's: owns_tags is 0, and neither close nor free may
// touch it. The one tag added here is what the test looks up afterwards.
TEST(DocumentTags, FreeLeavesTheHostsListAlone) {
  TagList tags = nullptr;
  ASSERT_EQ(TagListCreate(&tags), 0);
  ASSERT_EQ(TagListAdd(tags, TagCreate(TAG_FILE_NAME, TAG_TYPE_ASCII, 0)), 0);
  CalsDoc *doc = nullptr;
  ASSERT_EQ(RuzIvozNew2(&doc, tags), 0);
  EXPECT_EQ(RuzIvozDocTags(doc), tags);
  EXPECT_EQ(doc->owns_tags, 0);
  // Closing a document that was never opened succeeds.
  EXPECT_EQ(RuzIvozDocClose(doc), 0);
  EXPECT_EQ(RuzIvozFree(doc), 0);
  // The host's list is still whole.
  EXPECT_NE(TagListFind(tags, TAG_FILE_NAME), nullptr);
  TagListFree(tags);
}

} // namespace
