// Building CALS files for the engine's tests, and documents opened on them
// through in-memory streams.
#pragma once

#include "memory_stream.h"
#include "records.h"
#include "ruzivoz/ruzivoz.h"
#include "tag_helpers.h"
#include "vezavoru/vezavoru.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cals_test {

constexpr int kRecord = 128;
constexpr int kHeader = 2048;

// A 128-byte record: text, then spaces.
inline std::string Record(const std::string &text) {
  std::string record = text.substr(0, kRecord);
  record.resize(kRecord, ' ');
  return record;
}

// 16 records from the texts given, blank records after them.
inline std::string Header(const std::vector<std::string> &texts) {
  std::string header;
  for (int index = 0; index < 16; ++index)
    header += Record(index < static_cast<int>(texts.size()) ? texts[index] : "");
  return header;
}

// The record texts of a header as the format lays it out.
inline std::vector<std::string> LaidOutRecords(const std::string &size = "002544,003300",
                                               const std::string &rotation = "000,270") {
  return {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE",
          "srcgph: NONE",   "doccls: NONE",   "rtype: 1",       "rorient: " + rotation,
          "rpelcnt: " + size, "rdensty: 0300", "notes: NONE"};
}

// Bytes that differ from one offset to the next, so that a misplaced or
// repeated piece shows.
inline std::string Pattern(std::size_t size, uint32_t seed = 1) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 12345u;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A laid-out header followed by data.
inline std::string CalsFile(const std::string &data, const std::string &size = "002544,003300",
                            const std::string &rotation = "000,270") {
  return Header(LaidOutRecords(size, rotation)) + data;
}

inline intptr_t LongOf(TagList tags, int32_t id) {
  intptr_t value = -12345;
  EXPECT_EQ(TagGetLong(TagListFind(tags, id), &value), 0) << "tag " << id;
  return value;
}

inline std::pair<int32_t, int32_t> RationalOf(TagList tags, int32_t id) {
  int32_t value[2] = {-1, -1};
  EXPECT_EQ(TagGetData(TagListFind(tags, id), 0, TAG_TYPE_RATIONAL, 1, value), 0) << "tag " << id;
  return {value[0], value[1]};
}

inline void SetRational(TagList tags, int32_t id, int32_t numerator, int32_t denominator) {
  const int32_t value[2] = {numerator, denominator};
  ASSERT_EQ(TagSetData(TagListFind(tags, id), 0, TAG_TYPE_RATIONAL, 1, value), 0);
}

// A tag added to the page's list whose data lies in the file at offset.
inline Tag InFileTag(CalsPage *page, intptr_t offset) {
  Tag tag = TagCreate(40000, TAG_TYPE_LONG, 0);
  EXPECT_EQ(TagListAdd(RuzIvozPageTags(page), tag), 0);
  // With the flag set, the long value is the data's offset.
  EXPECT_EQ(TagSetFlags(tag, TAG_FLAG_IN_FILE), 0);
  EXPECT_EQ(TagSetLong(tag, offset), 0);
  return tag;
}

// A document on a MemoryStream, opened through RuzIvozDocOpen as a host
// would open it. The stream outlives the document.
class MemoryDoc {
public:
  explicit MemoryDoc(std::string contents, bool exists = true) : stream(std::move(contents), exists) {
    EXPECT_EQ(RuzIvozNew(&doc), 0);
    test_support::SetAsciiName(doc, stream.ascii_name());
    IOFuncs table = test_support::MemoryStream::Table();
    RuzIvozSetIOFns(doc, &table);
    open_result = RuzIvozDocOpen(doc);
  }
  ~MemoryDoc() { RuzIvozFree(doc); }
  MemoryDoc(const MemoryDoc &) = delete;
  MemoryDoc &operator=(const MemoryDoc &) = delete;

  // Opens the page; fails the test when that does not succeed.
  CalsPage *OpenPage(uint32_t mode = RUZIVOZ_PAGE_READ) {
    CalsPage *page = nullptr;
    EXPECT_EQ(RuzIvozPageOpen(doc, &page, 1, mode), 0) << "last error " << doc->last_error;
    return page;
  }

  test_support::MemoryStream stream;
  CalsDoc *doc = nullptr;
  int32_t open_result = 0;
};

// Reads the page to its end in pieces of piece bytes; stops at the first -1.
inline std::string ReadAll(CalsPage *page, uint32_t piece) {
  std::string data;
  std::vector<char> chunk(piece);
  for (;;) {
    int32_t got = RuzIvozPageRead(page, chunk.data(), piece);
    if (got < 0)
      return data;
    data.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

inline std::vector<CalsPage *> PagesOf(CalsDoc *doc) {
  std::vector<CalsPage *> pages;
  for (PageLink *link = doc->pages.next; link != &doc->pages; link = link->next)
    pages.push_back(PageFromLink(link));
  return pages;
}

} // namespace cals_test
