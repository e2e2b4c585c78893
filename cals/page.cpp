// Opening a page for reading (its header parsed into the page's tags) or for
// writing (the tags a header will be written from), and resetting a read
// page to its first data byte.
#include "header.h"
#include "records.h"

#include "dispatch.h"
#include "ruzivoz/errors.h"
#include "ruzivoz/tags.h"
#include "vezavoru/vezavoru.h"

namespace {

enum class Initial { kNone, kLong, kResolution, kSoftware };

// One tag of a page's tag set: how it is created, the page's cached handle
// for it (null when the page keeps none), and the value it gets.
struct PageTag {
  int32_t id;
  int32_t type;
  Tag CalsPage::*cached;
  Initial initial;
  intptr_t value;
};

// Every page's tags, in the order they are created.
constexpr PageTag kReadSet[] = {
    {TAG_PHOTOMETRIC, TAG_TYPE_SHORT, &CalsPage::photometric_tag, Initial::kLong, 0},
    {TAG_BITS_PER_SAMPLE, TAG_TYPE_LONG, &CalsPage::bits_tag, Initial::kLong, 1},
    {TAG_XRESOLUTION, TAG_TYPE_RATIONAL, &CalsPage::xresolution_tag, Initial::kResolution, 0},
    {TAG_SAMPLES_PER_PIXEL, TAG_TYPE_LONG, &CalsPage::samples_tag, Initial::kLong, 1},
    {TAG_IMAGE_WIDTH, TAG_TYPE_LONG, &CalsPage::width_tag, Initial::kNone, 0},
    {TAG_IMAGE_LENGTH, TAG_TYPE_LONG, &CalsPage::length_tag, Initial::kNone, 0},
    {TAG_ORIENTATION, TAG_TYPE_SHORT, &CalsPage::orientation_tag, Initial::kLong, 1},
    {TAG_COMPRESSION, TAG_TYPE_LONG, &CalsPage::compression_tag, Initial::kLong,
     COMPRESSION_CCITT_G4},
};

// The defaults of a page opened for writing, added after the read set; the
// page's handles move to these newer tags.
constexpr PageTag kWriteSet[] = {
    {TAG_IMAGE_WIDTH, TAG_TYPE_LONG, &CalsPage::width_tag, Initial::kLong, 2544},
    {TAG_IMAGE_LENGTH, TAG_TYPE_LONG, &CalsPage::length_tag, Initial::kLong, 0},
    {TAG_SAMPLES_PER_PIXEL, TAG_TYPE_SHORT, &CalsPage::samples_tag, Initial::kLong, 1},
    {TAG_BITS_PER_SAMPLE, TAG_TYPE_SHORT, &CalsPage::bits_tag, Initial::kLong, 1},
    {TAG_COMPRESSION, TAG_TYPE_SHORT, &CalsPage::compression_tag, Initial::kLong,
     COMPRESSION_CCITT_G4},
    {TAG_PHOTOMETRIC, TAG_TYPE_SHORT, &CalsPage::photometric_tag, Initial::kLong, 0},
    {TAG_SOFTWARE, TAG_TYPE_ASCII, nullptr, Initial::kSoftware, 0},
};

constexpr int32_t kReadSetFlag = 0;
constexpr int32_t kWriteSetFlag = 1;
constexpr uint32_t kWriteModeBits = 7;
constexpr char kSoftwareText[] = "Corvane Inc., RUZIVOZ Version 5VOD.$Archive: "
                                 "/4.1/SRC/ZELIF/RUZIVOZ/RUZIVOZ.CHG $.$Revision: 22 $";
constexpr int32_t kDefaultResolution[2] = {300, 1};

// Creates, adds and fills one tag. Returns 0 or the tag library's code.
int32_t AddPageTag(CalsPage *page, const PageTag &entry, int32_t flag) {
  Tag tag = TagCreate(entry.id, entry.type, flag);
  int32_t result = TagListAdd(page->head.tags, tag); // the list owns the tag from here
  if (result != 0)
    return result;
  if (entry.cached != nullptr)
    page->*entry.cached = tag;
  switch (entry.initial) {
  case Initial::kLong:
    TagSetLong(tag, entry.value);
    return 0;
  case Initial::kResolution:
    return TagSetData(tag, 0, TAG_TYPE_RATIONAL, 1, kDefaultResolution);
  case Initial::kSoftware:
    return TagSetData(tag, 0, TAG_TYPE_ASCII, 0, kSoftwareText);
  case Initial::kNone:
    break;
  }
  return 0;
}

template <std::size_t N>
int32_t AddPageTags(CalsPage *page, const PageTag (&set)[N], int32_t flag) {
  for (const PageTag &entry : set) {
    int32_t result = AddPageTag(page, entry, flag);
    if (result != 0)
      return result;
  }
  return 0;
}

// Parses the header from the start of the stream and puts the page's data
// cursor after it.
int32_t ReadHeader(CalsPage *page) {
  CalsDoc *doc = page->doc;
  doc->position = 0;
  page->data_offset = 0;
  int32_t result = CalsParseHeader(doc, page->width_tag, page->length_tag, page->orientation_tag);
  if (result == 0)
    page->data_offset = doc->position;
  return result;
}

void AddColorMapTag(CalsPage *page) {
  // A colour-map tag without a value; a failure to add it does not matter.
  if (TagListFind(page->head.tags, TAG_COLOR_MAP) == nullptr)
    TagListAdd(page->head.tags, TagCreate(TAG_COLOR_MAP, TAG_TYPE_SHORT, kWriteSetFlag));
}

// Everything of an open after the record is set up. On failure the caller
// destroys the page.
int32_t FillPage(CalsPage *page, uint32_t mode) {
  CalsDoc *doc = page->doc;
  int32_t result = CalsRewind(doc);
  if (result != 0)
    return result;
  doc->at_end = 0;
  TagList tags = nullptr;
  result = TagListCreate(&tags);
  if (result != 0)
    return result;
  page->head.tags = tags;
  result = AddPageTags(page, kReadSet, kReadSetFlag);
  if (result != 0)
    return result;
  if ((mode & kWriteModeBits) == 0)
    return ReadHeader(page);

  AddColorMapTag(page);
  result = AddPageTags(page, kWriteSet, kWriteSetFlag);
  if (result != 0)
    return result;
  page->data_offset = doc->position;
  return 0;
}

void InsertFirst(CalsDoc *doc, CalsPage *page) {
  page->link.next = doc->pages.next;
  page->link.prev = &doc->pages;
  doc->pages.next->prev = &page->link;
  doc->pages.next = &page->link;
}

} // namespace

extern "C" {

int32_t RUZ_CALL RuzIvozPageOpen(CalsDoc *doc, CalsPage **page_out, int32_t number,
                                 uint32_t mode) {
  if (number > 1)
    return ERR_BAD_PAGE;
  // A page needs the stream and buffer of an open document.
  if (doc->handle < 0 || doc->buffer == nullptr) {
    doc->last_error = ERR_BAD_HANDLE;
    return ERR_BAD_HANDLE;
  }
  CalsPage *page = NewPageRecord();
  if (page == nullptr) {
    doc->last_error = ERR_NO_MEMORY;
    return ERR_NO_MEMORY;
  }
  page->head.tags = nullptr;
  page->link.next = &page->link;
  page->link.prev = &page->link;
  page->mode = mode;
  page->number = number;
  page->doc = doc;
  page->data_offset = 0;
  page->bits_tag = page->samples_tag = page->compression_tag = nullptr;
  page->width_tag = page->length_tag = page->photometric_tag = nullptr;
  page->orientation_tag = page->xresolution_tag = nullptr;
  page->pending_read_error = 0;

  int32_t result = FillPage(page, mode);
  if (result != 0) {
    CalsPageDestroy(page);
    doc->last_error = result;
    return result;
  }
  InsertFirst(doc, page);
  *page_out = page;
  return 0;
}

int32_t RUZ_CALL RuzIvozPageReset(CalsPage *page) {
  CalsDoc *doc = page->doc;
  page->pending_read_error = 0;
  int32_t result = CalsRewind(doc);
  if (result == 0) {
    doc->buf_left = 0;
    doc->at_end = 0;
    result = ReadHeader(page);
  }
  if (result != 0) {
    // Nothing of a header that failed may be handed out as data: reads
    // report the end of the data until a reset succeeds.
    doc->buf_left = 0;
    doc->at_end = 1;
  }
  return result;
}

} // extern "C"
