// Reading a document's open parameters from its tags, and the two steps
// that open or create its stream from them.
#pragma once

#include "ruzivoz/iofuncs.h"
#include "ruzivoz/ruzivoz.h"
#include "win32.h"

#include <cstdint>

// Raised by the tag readers with the code of what failed; caught only by
// OpenExisting and CreateMissing.
struct ZelException {
  int32_t code;
};

struct OpenParams {
  WString file_name;      // TAG_FILE_NAME, up to its first NUL
  int32_t format = 0;     // TAG_FILE_FORMAT
  int32_t open_param = 0; // TAG_OPEN_PARAM, handed on unchanged
  intptr_t base_url = 0;  // TAG_BASE_URL: address of a base URL text, or 0
  int32_t open_flags = 0; // TAG_OPEN_FLAGS
};

// The element count of a tag holding UTF-16 text.
int32_t TagUnicodeCount(Tag tag);
// The file name, held as ASCII or (flag 0x10) as UTF-16 text.
WString ReadFileName(TagList tags);
OpenParams ReadOpenParams(TagList tags);

// Opens the named stream; returns its handle (0 or more) or a negative code.
int32_t OpenExisting(const IOFuncs *io, TagList tags);
// Runs after a failed open: creates the stream when the flags allow it.
// Returns the handle, open_code when creating is not allowed, or a code.
int32_t CreateMissing(int32_t open_code, const IOFuncs *io, TagList tags);
