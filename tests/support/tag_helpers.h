// Storing a document's file name and long values the way a host does.
#pragma once

#include "ruzivoz/ruzivoz.h"
#include "vezavoru/vezavoru.h"
#include "win32.h"

#include <string>

namespace test_support {

// An ASCII name, stored up to and with its terminating zero.
inline void SetAsciiName(CalsDoc *doc, const std::string &name) {
  Tag tag = TagListFind(RuzIvozDocTags(doc), TAG_FILE_NAME);
  TagSetData(tag, 0, TAG_TYPE_ASCII, 0, name.c_str());
}

// A UTF-16 name, marked as such with the tag's flag 0x10.
inline void SetUtf16Name(CalsDoc *doc, const WString &name) {
  Tag tag = TagListFind(RuzIvozDocTags(doc), TAG_FILE_NAME);
  TagSetData(tag, 0, TAG_TYPE_UNDEFINED, static_cast<int32_t>(name.size()), name.c_str());
  int32_t flags = 0;
  TagGetFlags(tag, &flags);
  TagSetFlags(tag, flags | TAG_FLAG_UTF16);
}

inline void SetDocLong(CalsDoc *doc, int32_t id, intptr_t value) {
  TagSetLong(TagListFind(RuzIvozDocTags(doc), id), value);
}

} // namespace test_support
