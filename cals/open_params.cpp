/*
 * Turns a document's tags into one call on the stream table, either its open or its create slot.
 * The helpers that read tags report trouble by throwing, and the two entry functions turn those
 * exceptions into return codes. Both entry functions read the whole parameter set afresh, so a tag
 * that is missing or unreadable fails the call before the stream table is used.
 */
#include "open_params.h"

#include "dispatch.h"
#include "ruzivoz/errors.h"
#include "ruzivoz/tags.h"
#include "tag_library.h"
#include "textconv.h"
#include "vezavoru/vezavoru.h"

#include <new>
#include <vector>

namespace {

using UnicodeCountFn = int32_t(RUZ_CALL *)(Tag, int32_t *);

// Found in the already loaded tag library, once per process; never loads it.
// A lookup that ran out of memory has found nothing out: it throws, so that
// the next need looks again instead of taking the procedure for missing.
UnicodeCountFn FindUnicodeCount() {
  FARPROC proc = FindTagLibraryProc("ZeltTagUnicodeGetCount");
  if (proc == nullptr && GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
    throw std::bad_alloc();
  return ProcAs<UnicodeCountFn>(proc);
}

// Only negative codes throw; zero and positive results both pass as success.
void Check(int32_t result) {
  if (result < 0)
    throw ZelException{result};
}

Tag FindTag(TagList tags, int32_t id) {
  Tag tag = TagListFind(tags, id);
  if (tag == nullptr)
    throw ZelException{ERR_TAG_MISSING};
  return tag;
}

intptr_t ReadLong(TagList tags, int32_t id) {
  intptr_t value = 0;
  Check(TagGetLong(FindTag(tags, id), &value));
  return value;
}

// The units up to the first NUL.
WString UpToNul(const WCHAR *units, std::size_t count) {
  // The count bounds the scan, so text without a NUL is taken whole. With count 5 and the units a,
  // b, 0, c, 0 the length is 2.
  std::size_t length = 0;
  while (length < count && units[length] != 0)
    ++length;
  return WString(units, length);
}

} // namespace

int32_t TagUnicodeCount(Tag tag) {
  // A throw during the lookup leaves this static uninitialised, so the next call searches again. A
  // null result is kept, and every later call then ends in ERR_UNSUPPORTED.
  static const UnicodeCountFn unicode_count = FindUnicodeCount();
  if (unicode_count == nullptr)
    throw ZelException{ERR_UNSUPPORTED};
  int32_t count = 0;
  Check(unicode_count(tag, &count));
  return count;
}

WString ReadFileName(TagList tags) {
  Tag tag = FindTag(tags, TAG_FILE_NAME);
  int32_t flags = 0;
  Check(TagGetFlags(tag, &flags));
  // The flag decides which count applies: UTF-16 names need the tag library's separate Unicode
  // count, others the plain one. Either way a count of zero or less gives an empty name, not an
  // error.
  if ((flags & TAG_FLAG_UTF16) != 0) {
    int32_t count = TagUnicodeCount(tag);
    if (count <= 0)
      return WString();
    std::vector<WCHAR> units(static_cast<std::size_t>(count));
    Check(TagGetData(tag, 0, TAG_TYPE_UNDEFINED, count, units.data()));
    return UpToNul(units.data(), units.size());
  }
  int32_t count = 0;
  Check(TagGetCount(tag, &count));
  if (count <= 0)
    return WString();
  std::vector<char> bytes(static_cast<std::size_t>(count));
  Check(TagGetData(tag, 0, TAG_TYPE_ASCII, count, bytes.data()));
  return ToWideString(std::string(bytes.begin(), bytes.end()));
}

OpenParams ReadOpenParams(TagList tags) {
  OpenParams params;
  params.file_name = ReadFileName(tags);
  params.format = static_cast<int32_t>(ReadLong(tags, TAG_FILE_FORMAT));
  params.open_param = static_cast<int32_t>(ReadLong(tags, TAG_OPEN_PARAM));
  // Kept at pointer width, unlike its neighbours, because the value is later cast back to an
  // address.
  params.base_url = ReadLong(tags, TAG_BASE_URL);
  params.open_flags = static_cast<int32_t>(ReadLong(tags, TAG_OPEN_FLAGS));
  return params;
}

int32_t OpenExisting(const IOFuncs *io, TagList tags) {
  try {
    OpenParams params = ReadOpenParams(tags);
    if ((params.open_flags & OPEN_ALWAYS_CREATE) != 0)
      return ERR_OPEN;
    // The create bits steer only this driver's choice between opening and creating, so the open
    // slot gets the remaining flags.
    int32_t flags = params.open_flags & ~(OPEN_CREATE_IF_MISSING | OPEN_ALWAYS_CREATE);
    return CallOpen(io, params.file_name.c_str(), params.format, params.open_param,
                    reinterpret_cast<const void *>(params.base_url), flags);
  } catch (const ZelException &failure) {
    return failure.code;
  } catch (const std::bad_alloc &) {
    return ERR_NO_MEMORY;
  }
}

int32_t CreateMissing(int32_t open_code, const IOFuncs *io, TagList tags) {
  try {
    // If reading the tags fails here, that code is returned in place of open_code.
    OpenParams params = ReadOpenParams(tags);
    if ((params.open_flags & OPEN_CREATE_IF_MISSING) == 0)
      return open_code;
    // Creating is limited to FMT_CALS, while OpenExisting passes whatever format the tag holds to
    // the open slot.
    if (params.format != FMT_CALS)
      return ERR_BAD_FILE;
    return CallCreate(io, params.file_name.c_str(), FMT_CALS, params.open_param,
                      reinterpret_cast<const void *>(params.base_url), 0);
  } catch (const ZelException &failure) {
    return failure.code;
  } catch (const std::bad_alloc &) {
    return ERR_NO_MEMORY;
  }
}
