// The CALS Type 1 header (16 text records of 128 bytes before the coded
// data), its reader and writer, and the document stream primitives that
// they and the page transfers share.
#pragma once

#include "records.h"

#include <cstdint>

constexpr int32_t kHeaderRecordSize = 128;
constexpr int32_t kHeaderRecordCount = 16;
constexpr int32_t kHeaderSize = kHeaderRecordSize * kHeaderRecordCount;

// Reads count bytes from the document's stream in one call of its read
// slot. Returns 0 when exactly count bytes came, ERR_SHORT_TRANSFER when any
// other number did, or the stream's negative code (position becomes -1).
// position grows by count whenever the slot did not fail. A negative count
// is refused with ERR_INVALID_ARG without touching the stream.
int32_t CalsReadExact(CalsDoc *doc, void *destination, int32_t count);

// Writes count bytes in one call of the write slot and returns its result.
// A negative result sets position to -1; any other means all bytes were
// stored: position grows by count and file_size follows it upwards. A
// negative count is refused with ERR_INVALID_ARG without touching the stream.
int32_t CalsWriteExact(CalsDoc *doc, const void *source, int32_t count);

// Fills the transfer buffer with the next min(file_size - position, 8192)
// bytes. Returns that count (0 when nothing is left) and sets buf_left,
// buf_offset and, once position reaches file_size, at_end. On failure
// returns the code and leaves the buffer state as it was.
int32_t CalsRefill(CalsDoc *doc);

// Puts the stream back at its start unless the document believes it stands
// there, storing where the seek landed in position. Returns 0, or ERR_SEEK
// when the seek failed or landed elsewhere.
int32_t CalsRewind(CalsDoc *doc);

// Reads the 16 header records through the buffer, from the stream position
// 0 (the caller has put the stream and position there). Sets Orientation as
// each "rorient: " record passes, and ImageWidth and ImageLength when the
// header is accepted. Leaves the bytes after the header waiting in the
// buffer, and position where the page's data cursor continues. Returns 0,
// ERR_BAD_FILE for a short or invalid header, or a refill's code. Never
// writes last_error.
int32_t CalsParseHeader(CalsDoc *doc, Tag width_tag, Tag length_tag, Tag orientation_tag);

// Writes the 16 header records from the page's attributes at the stream's
// position, one write call per record. Refuses attributes that the header's
// fixed-width fields cannot hold before writing anything. Returns 0, or -1
// with the reason in last_error.
int32_t CalsWriteHeader(CalsDoc *doc, Tag orientation_tag, Tag width_tag, Tag length_tag,
                        Tag xresolution_tag);
