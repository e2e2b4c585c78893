// Moving a page's coded data: reads through the document's transfer buffer,
// writes straight from the host's memory after a header written at the first
// write, and tag values that lie in the file.
#include "header.h"
#include "records.h"

#include "dispatch.h"
#include "ruzivoz/errors.h"
#include "ruzivoz/tags.h"
#include "vezavoru/vezavoru.h"

#include <cstring>

namespace {

int32_t Fail(CalsDoc *doc, int32_t code) {
  doc->last_error = code;
  return -1;
}

// Seeks the stream to offset unless the document believes it stands there.
// Returns false when the seek fails or lands elsewhere; position then holds
// what the seek returned.
bool SeekTo(CalsDoc *doc, int32_t offset) {
  if (doc->position == offset)
    return true;
  doc->position = CallSeek(&doc->io, doc->handle, offset, 0);
  return doc->position == offset;
}

// Fetches the page's next bytes into the empty buffer, from the page's own
// cursor. Returns the count fetched (0 when nothing is left) or a code.
int32_t RefillPage(CalsPage *page) {
  CalsDoc *doc = page->doc;
  if (!SeekTo(doc, page->data_offset))
    return ERR_SEEK;
  int32_t fetched = CalsRefill(doc);
  if (fetched > 0)
    page->data_offset = doc->position;
  return fetched;
}

} // namespace

extern "C" {

int32_t RUZ_CALL RuzIvozPageRead(CalsPage *page, void *destination, uint32_t count) {
  CalsDoc *doc = page->doc;
  if (page->pending_read_error != 0) {
    int32_t code = page->pending_read_error;
    page->pending_read_error = 0;
    return Fail(doc, code);
  }
  if (doc->at_end != 0 && doc->buf_left == 0)
    return Fail(doc, ERR_END_OF_DATA);

  auto *out = static_cast<unsigned char *>(destination);
  uint32_t copied = 0;
  for (;;) {
    if (doc->buf_left == 0) {
      int32_t fetched = RefillPage(page);
      if (fetched <= 0) {
        // Nothing fetched: a failure, or no data left. Bytes already copied
        // are returned; a failure is then reported by the next call.
        const int32_t code = fetched < 0 ? fetched : ERR_END_OF_DATA;
        doc->last_error = code;
        if (copied == 0)
          return -1;
        if (fetched < 0)
          page->pending_read_error = code;
        return static_cast<int32_t>(copied);
      }
    }
    const uint32_t wanted = count - copied;
    const uint32_t available = static_cast<uint32_t>(doc->buf_left);
    const uint32_t piece = wanted < available ? wanted : available;
    if (piece != 0) // a read of 0 bytes may come with no destination at all
      std::memcpy(out + copied, doc->buffer + doc->buf_offset, piece);
    doc->buf_left -= static_cast<int32_t>(piece);
    doc->buf_offset += static_cast<int32_t>(piece);
    copied += piece;
    if (copied == count || (doc->at_end != 0 && doc->buf_left == 0))
      return static_cast<int32_t>(copied);
  }
}

int32_t RUZ_CALL RuzIvozPageWrite(CalsPage *page, const void *source, int32_t count) {
  CalsDoc *doc = page->doc;
  if (count < 0)
    return Fail(doc, ERR_INVALID_ARG);
  if (!SeekTo(doc, page->data_offset)) {
    doc->position = -1;
    return Fail(doc, ERR_SEEK);
  }
  if (doc->position <= 0) {
    // Nothing written yet: the header goes first, from the tags as they are.
    if (CalsWriteHeader(doc, page->orientation_tag, page->width_tag, page->length_tag,
                        page->xresolution_tag) < 0)
      return -1;
    page->data_offset += kHeaderSize;
  }
  if (count != 0) {
    // Offsets are 32-bit: the file cannot grow past 2 GiB.
    if (int64_t{page->data_offset} + count > INT32_MAX)
      return Fail(doc, ERR_DISK_FULL);
    int32_t result = CalsWriteExact(doc, source, count);
    if (result < 0)
      return Fail(doc, result);
  }
  page->data_offset += count;
  return count;
}

int32_t RUZ_CALL RuzIvozPageGetData(CalsPage *page, Tag tag, int32_t index, int32_t type,
                                    int32_t count, void *buffer) {
  int32_t flags = 0;
  int32_t result = TagGetFlags(tag, &flags);
  if (result != 0)
    return result;
  if ((flags & TAG_FLAG_IN_FILE) == 0)
    return TagGetData(tag, index, type, count, buffer);

  // The tag's long value is the file offset of its data; index counts bytes
  // into that data and count is the number of bytes wanted.
  intptr_t offset = 0;
  result = TagGetLong(tag, &offset);
  if (result != 0)
    return result;
  CalsDoc *doc = page->doc;
  if (offset < 0 || offset > INT32_MAX || int64_t{offset} + index < 0 ||
      int64_t{offset} + index > INT32_MAX) {
    doc->last_error = ERR_INVALID_ARG;
    return ERR_INVALID_ARG;
  }
  const int32_t target = static_cast<int32_t>(offset + index);
  if (!SeekTo(doc, target)) {
    doc->position = -1;
    doc->last_error = ERR_SEEK;
    return ERR_SEEK;
  }
  result = CalsReadExact(doc, buffer, count);
  if (result < 0) {
    doc->last_error = result;
    return result;
  }
  return 0;
}

} // extern "C"
