// A tag library built without ZeltTagUnicodeGetCount: a file name held as
// UTF-16 text cannot be read, so both opening steps fail with
// ERR_UNSUPPORTED before the stream is called, on every open; an ASCII name
// still opens.
#include "variant_support.h"

#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"

#include <gtest/gtest.h>

namespace {

int stream_calls = 0;

int32_t RUZ_CALL CountOpen(const void *, int32_t, int32_t, const void *, int32_t) {
  ++stream_calls;
  return ERR_OPEN;
}
int32_t RUZ_CALL CountCreate(const void *, int32_t, int32_t, const void *, int32_t) {
  ++stream_calls;
  return ERR_CREATE;
}

CalsDoc *CountingDocument() {
  CalsDoc *doc = nullptr;
  EXPECT_EQ(RuzIvozNew(&doc), 0);
  IOFuncs table{};
  table.version = IOFUNCS_VERSION_WIDE;
  table.open = CountOpen;
  table.create = CountCreate;
  RuzIvozSetIOFns(doc, &table);
  return doc;
}

TEST(UnicodeCountMissing, TheLoadedTagLibraryIsTheOneBesideThisProgram) {
  EXPECT_EQ(variant_test::TagLibraryDirectory(), variant_test::ProgramDirectory());
}

TEST(UnicodeCountMissing, Utf16NamesAreUnsupportedOnEveryOpen) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    CalsDoc *doc = CountingDocument();
    test_support::SetUtf16Name(doc, WSTR("scan.cal"));
    stream_calls = 0;
    EXPECT_EQ(RuzIvozDocOpen(doc), ERR_UNSUPPORTED);
    EXPECT_EQ(RuzIvozError(doc), ERR_UNSUPPORTED);
    EXPECT_EQ(stream_calls, 0) << "neither open nor create is called";
    RuzIvozFree(doc);
  }
  CalsDoc *doc = CountingDocument();
  test_support::SetAsciiName(doc, "scan.cal");
  stream_calls = 0;
  EXPECT_EQ(RuzIvozDocOpen(doc), ERR_CREATE);
  EXPECT_EQ(stream_calls, 2) << "an ASCII name reaches open, then create";
  RuzIvozFree(doc);
}

} // namespace
