// Documents: creation, opening and identification, closing, the page
// count of a one-page format, stream tables, and the closing of pages.
#include "records.h"

#include "builtin_streams.h"
#include "dispatch.h"
#include "header.h"
#include "open_params.h"
#include "ruzivoz/errors.h"
#include "vezavoru/vezavoru.h"
#include "win32.h"
#include "zelmem.h"

#include <cstddef>
#include <cstring>

namespace {

// Both identifiers have exactly nine characters and are compared without their terminating zero,
// so a new one of another length would need its own length.
constexpr std::size_t kIdLength = 9;
constexpr char kTransposedId[] = "scrdocid:";
constexpr char kRecordId[] = "srcdocid:";

struct DefaultTag {
  int32_t id;
  int32_t type;
};

// The default document tags, in the order they are created.
constexpr DefaultTag kDefaultTags[] = {
    {TAG_FILE_NAME, TAG_TYPE_ASCII},   {TAG_XRESOLUTION, TAG_TYPE_RATIONAL},
    {TAG_FILE_FORMAT, TAG_TYPE_LONG},  {TAG_OPEN_PARAM, TAG_TYPE_LONG},
    {TAG_BASE_URL, TAG_TYPE_LONG},     {TAG_OPEN_FLAGS, TAG_TYPE_LONG},
    {TAG_BYTE_ORDER, TAG_TYPE_SHORT},
};

void SetDefaultValues(TagList tags) {
  TagSetLong(TagListFind(tags, TAG_FILE_FORMAT), FMT_CALS);
  TagSetLong(TagListFind(tags, TAG_OPEN_PARAM), OPEN_PARAM_DEFAULT);
  TagSetLong(TagListFind(tags, TAG_BASE_URL), 0);
  TagSetLong(TagListFind(tags, TAG_OPEN_FLAGS), OPEN_CREATE_IF_MISSING | STREAM_ACCESS_READ_WRITE);
  const int32_t resolution[2] = {300, 1};
  TagSetData(TagListFind(tags, TAG_XRESOLUTION), 0, TAG_TYPE_RATIONAL, 1, resolution);
  TagSetLong(TagListFind(tags, TAG_BYTE_ORDER), 0x4949);
}

// The pages form a ring whose head is doc->pages itself; a head that points to itself means no
// open pages.
bool PagesEmpty(const CalsDoc *doc) { return doc->pages.next == &doc->pages; }

// A document in the state RuzIvozNew2 left it.
bool IsFresh(const CalsDoc *doc) {
  // The I/O table, the tags and last_error are not looked at, so installing a table before the
  // open does not cause a reset.
  return doc->handle == -1 && doc->buffer == nullptr && PagesEmpty(doc) && doc->position == 0 &&
         doc->file_size == 0 && doc->is_new == 0 && doc->at_end == 0 && doc->buf_left == 0 &&
         doc->buf_offset == 0;
}

// Tags, I/O table and last_error survive. The handle is set again after the close because a failed
// open can leave another negative code there, which RuzIvozDocClose does not touch and IsFresh
// would not accept.
void ResetToFresh(CalsDoc *doc) {
  RuzIvozDocClose(doc);
  doc->handle = -1;
  doc->position = 0;
  doc->file_size = 0;
  doc->is_new = 0;
  doc->at_end = 0;
  doc->buf_left = 0;
  doc->buf_offset = 0;
}

int32_t Fail(CalsDoc *doc, int32_t code) {
  doc->last_error = code;
  return code;
}

// Size and identification of an existing file: at least 9 bytes, starting
// with the first header keyword or its transposed form. Leaves the stream
// at its start.
int32_t IdentifyExisting(CalsDoc *doc) {
  doc->is_new = 0;
  doc->at_end = 0;
  // Seeking to the end gives the size as the resulting position. For an empty file that is already
  // 0, so the seek back is left out; a failed seek gives a negative size, which the length test
  // below turns into ERR_BAD_FILE.
  int32_t size = CallSeek(&doc->io, doc->handle, 0, 2);
  doc->position = size;
  doc->file_size = size;
  if (size != 0)
    doc->position = CallSeek(&doc->io, doc->handle, 0, 0);
  if (doc->file_size < static_cast<int32_t>(kIdLength))
    return ERR_BAD_FILE;
  char id[kIdLength];
  int32_t got = CallRead(&doc->io, doc->handle, id, kIdLength);
  if (got < 0) {
    // After a failed read the stream position is unknown, and -1 makes a later CalsRewind seek.
    doc->position = -1;
    return got;
  }
  doc->position += kIdLength;
  if (got != static_cast<int32_t>(kIdLength))
    return ERR_SHORT_TRANSFER;
  if (std::memcmp(id, kTransposedId, kIdLength) != 0 && std::memcmp(id, kRecordId, kIdLength) != 0)
    return ERR_BAD_FILE;
  CalsRewind(doc); // where it lands is not examined here
  return 0;
}

} // namespace

// The memory is not cleared: link and head.tags must be set before CalsPageDestroy may see the
// record. Null when the allocation fails.
CalsPage *NewPageRecord() { return static_cast<CalsPage *>(LocalAlloc(LMEM_FIXED, sizeof(CalsPage))); }

// Steps back from the embedded link to the page that holds it. Must not be given the ring's head,
// doc->pages, which lies in a CalsDoc.
CalsPage *PageFromLink(PageLink *link) {
  return reinterpret_cast<CalsPage *>(reinterpret_cast<char *>(link) - offsetof(CalsPage, link));
}

void CalsPageDestroy(CalsPage *page) {
  // A link that points to itself is on no ring, so a page that was never attached can be destroyed
  // too.
  if (page->link.next != &page->link) {
    page->link.prev->next = page->link.next;
    page->link.next->prev = page->link.prev;
  }
  if (page->head.tags != nullptr)
    TagListFree(page->head.tags);
  LocalFree(page);
}

extern "C" {

// Builds the default tag list and hands it to RuzIvozNew2. Until that succeeds the list belongs to
// this function, which frees it on failure; afterwards owns_tags makes RuzIvozFree do so.
int32_t RUZ_CALL RuzIvozNew(CalsDoc **doc_out) {
  TagList tags = nullptr;
  int32_t result = TagListCreate(&tags);
  if (result != 0)
    return result;
  for (const DefaultTag &entry : kDefaultTags) {
    result = TagListAdd(tags, TagCreate(entry.id, entry.type, 0));
    if (result != 0) {
      TagListFree(tags);
      return result;
    }
  }
  SetDefaultValues(tags);
  result = RuzIvozNew2(doc_out, tags);
  if (result != 0) {
    TagListFree(tags);
    return result;
  }
  (*doc_out)->owns_tags = 1;
  return 0;
}

int32_t RUZ_CALL RuzIvozNew2(CalsDoc **doc_out, TagList tags) {
  // Zeroed memory supplies most of the state IsFresh expects, and owns_tags as 0, so a list passed
  // in by the caller is not freed with the document. Only the ring and the handle need other
  // starting values.
  auto doc = static_cast<CalsDoc *>(LocalAlloc(LMEM_ZEROINIT, sizeof(CalsDoc)));
  if (doc == nullptr)
    return ERR_NO_MEMORY;
  doc->pages.next = &doc->pages;
  doc->pages.prev = &doc->pages;
  doc->handle = -1;
  doc->head.tags = tags;
  doc->io = WideBuiltinTable();
  doc->default_io = 1;
  *doc_out = doc;
  return 0;
}

int32_t RUZ_CALL RuzIvozFree(CalsDoc *doc) {
  // Closing comes first, since it still needs the record's I/O table, handle and page ring.
  RuzIvozDocClose(doc);
  if (doc->head.tags != nullptr && doc->owns_tags == 1)
    TagListFree(doc->head.tags);
  LocalFree(doc);
  return 0;
}

int32_t RUZ_CALL RuzIvozError(CalsDoc *doc) { return doc->last_error; }

// Opens the existing file or creates a missing one. A failure after the buffer is allocated leaves
// buffer and handle in place; RuzIvozDocClose, RuzIvozFree or the next open, which finds the
// document not fresh, releases them.
int32_t RUZ_CALL RuzIvozDocOpen(CalsDoc *doc) {
  intptr_t refused = 0;
  if (TagGetLong(TagListFind(doc->head.tags, TAG_UNSUPPORTED_OPTION), &refused) == 0 &&
      refused != 0)
    return ERR_BAD_FILE;
  if (!IsFresh(doc))
    ResetToFresh(doc);

  doc->buffer = static_cast<unsigned char *>(AllocGlobalBlock(kTransferBufferSize, false));
  if (doc->buffer == nullptr)
    return Fail(doc, ERR_NO_MEMORY);

  doc->handle = OpenExisting(&doc->io, doc->head.tags);
  if (doc->handle >= 0) {
    int32_t identified = IdentifyExisting(doc);
    if (identified != 0)
      return Fail(doc, identified);
  } else {
    doc->handle = CreateMissing(doc->handle, &doc->io, doc->head.tags);
    if (doc->handle < 0)
      return Fail(doc, doc->handle);
    // Marks a file without a page yet: the page count is 0 until the first page is closed.
    doc->is_new = 1;
  }
  TagSetLong(TagListFind(doc->head.tags, TAG_FILE_FORMAT), FMT_CALS);
  return 0;
}

int32_t RUZ_CALL RuzIvozDocClose(CalsDoc *doc) {
  // Pages go before the handle because closing one may rewind the stream. Each RuzIvozPageClose
  // unlinks the first page, which ends the loop.
  while (!PagesEmpty(doc))
    RuzIvozPageClose(PageFromLink(doc->pages.next));
  if (doc->handle >= 0) {
    CallClose(&doc->io, doc->handle);
    doc->handle = -1;
  }
  if (doc->buffer != nullptr) {
    FreeGlobalBlock(doc->buffer);
    doc->buffer = nullptr;
  }
  return 0;
}

TagList RUZ_CALL RuzIvozDocTags(const void *doc_or_page) {
  // Works for both records only while the tagged head is the first member of each.
  return static_cast<const TaggedRecord *>(doc_or_page)->tags;
}

// Pages keep their tag list where documents do: one function, two names.
TagList RUZ_CALL RuzIvozPageTags(const void *doc_or_page) __attribute__((alias("RuzIvozDocTags")));

int32_t RUZ_CALL RuzIvozDocPageCount(CalsDoc *doc) { return doc->is_new == 0 ? 1 : 0; }

// The page number is ignored and result may be null. The return value is the page count, not an
// error code.
int32_t RUZ_CALL RuzIvozDocPageCheck(CalsDoc *doc, int32_t, int32_t *result) {
  if (result != nullptr)
    *result = 1;
  return RuzIvozDocPageCount(doc);
}

int32_t RUZ_CALL RuzIvozDocPageMove(CalsDoc *, int32_t, int32_t, int32_t) { return 0; }

int32_t RUZ_CALL RuzIvozDocPageDelete(CalsDoc *, int32_t, int32_t) { return 0; }

int32_t RUZ_CALL RuzIvozSetIOFns(CalsDoc *doc, const IOFuncs *table) {
  doc->default_io = 0;
  // The table is copied, so the caller's may go away. A handle already open came from the old
  // table but would be used and closed through the new one.
  doc->io = *table;
  return 0;
}

// The table's version tells the width of its names: one function, two names.
int32_t RUZ_CALL RuzIvozSetIOFnsW(CalsDoc *doc, const IOFuncs *table)
    __attribute__((alias("RuzIvozSetIOFns")));

int32_t RUZ_CALL RuzIvozGetIOFns(CalsDoc *doc, IOFuncs *table_out) {
  // Callers of the narrow variant get the ANSI built-in table in place of the wide default; a
  // table the caller installed comes back unchanged.
  if (doc->default_io == 1 && TakesWideNames(&doc->io))
    *table_out = AnsiBuiltinTable();
  else
    *table_out = doc->io;
  return 0;
}

int32_t RUZ_CALL RuzIvozGetIOFnsW(CalsDoc *doc, IOFuncs *table_out) {
  *table_out = doc->io;
  return 0;
}

int32_t RUZ_CALL RuzIvozPageClose(CalsPage *page) {
  // Fetched first, because the page record is gone after CalsPageDestroy.
  CalsDoc *doc = page->doc;
  CalsPageDestroy(page);
  // Closing the first page of a new file makes it an ordinary one-page document: the count goes
  // from 0 to 1 and the stream returns to the start.
  if (doc->is_new != 0) {
    doc->is_new = 0;
    doc->at_end = 0;
    CalsRewind(doc); // where it lands is not examined here
  }
  return 0;
}

} // extern "C"
