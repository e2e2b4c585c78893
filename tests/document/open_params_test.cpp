// What a document's open hands its stream table, read from its tags.
#include "records.h"
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "textconv.h"
#include "vezavoru/vezavoru.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test_support::SetAsciiName;
using test_support::SetDocLong;
using test_support::SetUtf16Name;

namespace {

// Puts recording functions in place of a document's stream functions, so that opening it touches
// no file or network and leaves a list of the calls made. Each test sets tags, opens the document
// and checks which slots were reached, in what order and with which arguments. What the functions
// return comes from two globals, which a test changes before it opens. These and the list outlive
// a test, so the fixture resets them each time.
struct Call {
  std::string slot;
  // Kept as a string of its own, so it can be compared after the call whatever becomes of the
  // caller's buffer.
  WString name;
  int32_t format, open_param, flags;
  // Only the address is kept and compared; the text behind it is not read.
  const void *base_url;
};
std::vector<Call> calls;
// Negative, so the open fails and a document whose flags allow it goes on to create.
int32_t open_result = -4515;
// Becomes the document's handle when the create succeeds.
int32_t create_result = 7;

int32_t RUZ_CALL RecordOpen(const void *name, int32_t format, int32_t open_param,
                            const void *base_url, int32_t flags) {
  calls.push_back({"open", static_cast<const WCHAR *>(name), format, open_param, flags, base_url});
  return open_result;
}
int32_t RUZ_CALL RecordCreate(const void *name, int32_t format, int32_t open_param,
                              const void *base_url, int32_t flags) {
  calls.push_back({"create", static_cast<const WCHAR *>(name), format, open_param, flags, base_url});
  return create_result;
}
// Handle 7 belongs to no real stream, so letting go of it needs a close that merely reports
// success.
int32_t RUZ_CALL CloseNothing(int32_t) { return 0; }

class OpenParams : public ::testing::Test {
protected:
  void SetUp() override {
    calls.clear();
    open_result = -4515;
    create_result = 7;
    ASSERT_EQ(RuzIvozNew(&doc_), 0);
    IOFuncs table{};
    // The version says which kind of name the slots get; RecordOpen and RecordCreate cast theirs
    // to WCHAR and depend on the wide one.
    table.version = IOFUNCS_VERSION_WIDE;
    table.open = RecordOpen;
    table.create = RecordCreate;
    table.close = CloseNothing;
    RuzIvozSetIOFns(doc_, &table);
  }
  void TearDown() override { RuzIvozFree(doc_); }
  CalsDoc *doc_ = nullptr;
};

TEST_F(OpenParams, OpenAndCreateReceiveTheTagValues) {
  static const WCHAR base[] = WSTR("http://example.invalid/");
  SetAsciiName(doc_, "scan.cal");
  SetDocLong(doc_, TAG_OPEN_PARAM, 0x0BADF00D);
  SetDocLong(doc_, TAG_BASE_URL, reinterpret_cast<intptr_t>(base));
  // The number 0x7C40F3 has neither 0x10000 nor 0x20000 in it, so the steering bit is added on top
  // and the rest can be expected back unchanged.
  SetDocLong(doc_, TAG_OPEN_FLAGS, OPEN_CREATE_IF_MISSING | 0x7C40F3);

  ASSERT_EQ(RuzIvozDocOpen(doc_), 0);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].slot, "open");
  EXPECT_EQ(calls[0].format, FMT_CALS);
  EXPECT_EQ(calls[0].open_param, 0x0BADF00D);
  EXPECT_EQ(calls[0].base_url, static_cast<const void *>(base));
  EXPECT_EQ(calls[0].flags, 0x7C40F3); // steering bits cleared, every other kept
  EXPECT_EQ(calls[1].slot, "create");
  EXPECT_EQ(calls[1].format, FMT_CALS);
  EXPECT_EQ(calls[1].open_param, 0x0BADF00D);
  EXPECT_EQ(calls[1].base_url, static_cast<const void *>(base));
  // The create gets no flags at all, not even those the open was given.
  EXPECT_EQ(calls[1].flags, 0);
  EXPECT_EQ(calls[1].name, WString(WSTR("scan.cal")));
  EXPECT_EQ(doc_->handle, 7);
  EXPECT_EQ(doc_->is_new, 1);
}

TEST_F(OpenParams, AsciiAndUtf16NamesReachTheStreamIdentically) {
  const WString name = WSTR("d\u00e9p\u00f4t/plan 7.cal");
  std::string ansi = ToAnsiString(name);
  // Stored with its terminating zero and a tail after it, which is dropped.
  Tag tag = TagListFind(RuzIvozDocTags(doc_), TAG_FILE_NAME);
  // The zero is added as a counted string, since a literal would end at it. The count passed below
  // is one more than the size, to take in the final zero too.
  std::string with_nul = ansi + std::string(1, '\0') + "tail";
  ASSERT_EQ(TagSetData(tag, 0, TAG_TYPE_ASCII, static_cast<int32_t>(with_nul.size() + 1),
                       with_nul.c_str()),
            0);
  // The result is left unchecked, as only the name passed to the first call matters here.
  RuzIvozDocOpen(doc_);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].name, name);

  calls.clear();
  RuzIvozDocClose(doc_);
  SetUtf16Name(doc_, name + WString(1, 0) + WSTR("tail"));
  RuzIvozDocOpen(doc_);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].name, name);
}

// Each round takes one of the five tags out of a new document, which borrows the recording table
// from the fixture's document. An empty call list shows that all five are needed before the stream
// is touched.
TEST_F(OpenParams, MissingTagsFailBeforeTheStreamIsCalled) {
  for (int32_t id : {TAG_FILE_NAME, TAG_FILE_FORMAT, TAG_OPEN_PARAM, TAG_BASE_URL, TAG_OPEN_FLAGS}) {
    SCOPED_TRACE(id);
    CalsDoc *doc = nullptr;
    ASSERT_EQ(RuzIvozNew(&doc), 0);
    IOFuncs table;
    RuzIvozGetIOFnsW(doc_, &table);
    RuzIvozSetIOFns(doc, &table);
    // Set before the removal, because the name tag itself is removed in the first round.
    SetAsciiName(doc, "scan.cal");
    TagList tags = RuzIvozDocTags(doc);
    ASSERT_EQ(TagListRemove(tags, TagListFind(tags, id)), 0);
    calls.clear();
    EXPECT_EQ(RuzIvozDocOpen(doc), ERR_TAG_MISSING);
    EXPECT_EQ(RuzIvozError(doc), ERR_TAG_MISSING);
    EXPECT_TRUE(calls.empty());
    RuzIvozFree(doc);
  }
}

TEST_F(OpenParams, CreateNeedsTheCalsFormatAndTheFlag) {
  SetAsciiName(doc_, "scan.cal");
  SetDocLong(doc_, TAG_FILE_FORMAT, 0xB0000);
  // The default flags ask for a create, but with this format the document stops after the failed
  // open and gives ERR_BAD_FILE in place of -4515.
  EXPECT_EQ(RuzIvozDocOpen(doc_), ERR_BAD_FILE);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].format, 0xB0000);

  // Without the create flag the open's own code comes back.
  calls.clear();
  // Differs from the default -4515, so the code returned must be the one this open gave.
  open_result = -4514;
  SetDocLong(doc_, TAG_FILE_FORMAT, FMT_CALS);
  SetDocLong(doc_, TAG_OPEN_FLAGS, 2);
  EXPECT_EQ(RuzIvozDocOpen(doc_), -4514);
  EXPECT_EQ(RuzIvozError(doc_), -4514);
  EXPECT_EQ(calls.size(), 1u);

  // A create that fails gives its code.
  calls.clear();
  create_result = ERR_CREATE;
  SetDocLong(doc_, TAG_OPEN_FLAGS, OPEN_ALWAYS_CREATE | OPEN_CREATE_IF_MISSING);
  EXPECT_EQ(RuzIvozDocOpen(doc_), ERR_CREATE);
  // With both flags set the open slot is skipped, so the create is the only call.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].slot, "create");
}

TEST_F(OpenParams, AnsiTablesGetAnAnsiCopyOfTheName) {
  // Static because a lambda used as a plain function pointer cannot capture anything.
  static std::string seen;
  // The close slot stays null: both functions fail, so the document never holds a stream to close.
  IOFuncs table{};
  table.version = IOFUNCS_VERSION_ANSI;
  table.open = [](const void *name, int32_t, int32_t, const void *, int32_t) -> int32_t {
    seen = static_cast<const char *>(name);
    return -1;
  };
  table.create = [](const void *, int32_t, int32_t, const void *, int32_t) -> int32_t {
    return -2;
  };
  RuzIvozSetIOFns(doc_, &table);
  const WString name = WSTR("\u00e9t\u00e9.cal");
  SetUtf16Name(doc_, name);
  // The code is the create's, since the default flags let it follow the failed open.
  EXPECT_EQ(RuzIvozDocOpen(doc_), -2);
  // Converted back before comparing, so the test does not depend on which bytes the ANSI form
  // uses.
  EXPECT_EQ(ToWideString(seen), name);
}

} // namespace
