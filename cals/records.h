// The document and page records. Both begin with the same leading part, so
// one accessor returns the tag list of either.
#pragma once

#include "ruzivoz/iofuncs.h"
#include "ruzivoz/ruzivoz.h"

#include <cstdint>

// The part that documents and pages share, at their start.
struct TaggedRecord {
  TagList tags;
};

// A link of a circular doubly linked list; a list head is its own sentinel.
struct PageLink {
  PageLink *next;
  PageLink *prev;
};

constexpr int32_t kTransferBufferSize = 8192;

struct CalsDoc {
  TaggedRecord head;
  // Stream handle from io's open or create; negative while none is open
  // (-1, or the code of the failed opening steps).
  int32_t handle;
  // Where the driver believes the stream stands; -1 after a failed transfer,
  // so that the next operation seeks first.
  int32_t position;
  // End of the data: the size found at open, raised by writes.
  int32_t file_size;
  // Code of the last recorded failure; success never clears it.
  int32_t last_error;
  // The open pages, newest first.
  PageLink pages;
  // 1 when RuzIvozNew made the tag list and RuzIvozFree must free it.
  int32_t owns_tags;
  // 1 when the open created the file and no page has been closed since.
  int32_t is_new;
  // 1 once a buffer fill reached file_size.
  int32_t at_end;
  // Bytes in buffer not yet handed out, and the offset of the next one.
  int32_t buf_left;
  int32_t buf_offset;
  // The transfer buffer (kTransferBufferSize bytes), or null.
  unsigned char *buffer;
  // The document's own copy of the stream table.
  IOFuncs io;
  // 1 while io holds the wide built-in table that RuzIvozNew2 put there.
  int32_t default_io;
};

struct CalsPage {
  TaggedRecord head;
  // Link in the document's page list; points at itself when in none.
  PageLink link;
  uint32_t mode;
  int32_t number;
  CalsDoc *doc;
  // Stream offset where this page's next transfer continues: past the bytes
  // already fetched (reading), or of the next byte to write (writing).
  int32_t data_offset;
  // Attributes the header reader and writer reach without a search; they
  // belong to head.tags.
  Tag bits_tag;
  Tag samples_tag;
  Tag compression_tag;
  Tag width_tag;
  Tag length_tag;
  Tag photometric_tag;
  Tag orientation_tag;
  Tag xresolution_tag;
  // Code of a refill failure not yet reported: the read that met it had
  // already copied bytes and returned their count; the next read reports
  // the code. 0 when none is pending.
  int32_t pending_read_error;
};

// A page record from local memory, not zero-filled (the page open sets
// every field), or null. CalsPageDestroy releases it.
CalsPage *NewPageRecord();

// The page that owns a list link.
CalsPage *PageFromLink(PageLink *link);

// Releases a page: takes it out of its document's list, frees its tag list
// and the record.
void CalsPageDestroy(CalsPage *page);
