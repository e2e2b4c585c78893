/*
 * Wraps the driver's document and page handles: the constructor makes the document and sets its
 * name and flags, then Open must come before OpenPage. The entry table is held by reference, so
 * the driver has to outlive the object.
 */
#include "cals/cals_document.h"

#include "driver/tool_error.h"
#include "vezavoru/vezavoru.h"
#include "driver/wide_text.h"

namespace calstool {

CalsDocument::CalsDocument(const Driver &driver, const std::string &name, int32_t open_flags,
                           const std::string &subject)
    : name_(name), entries_(driver.entries()) {
  // Converted before the document exists, so that a failure here leaves nothing to free.
  WString wide = WideFromUtf8(name_.text(), subject);
  int32_t result = entries_.New(&doc_);
  if (result < 0)
    throw ToolError(subject, "the driver cannot create a document", result);
  TagList tags = entries_.DocTags(doc_);
  result = TagSetData(TagListFind(tags, TAG_FILE_NAME), 0, TAG_TYPE_UNDEFINED, 0, wide.c_str());
  if (result == 0)
    result = TagSetLong(TagListFind(tags, TAG_OPEN_FLAGS), open_flags);
  if (result < 0) {
    // The destructor does not run when the constructor throws, so the document is freed here.
    entries_.Free(doc_);
    throw ToolError(subject, "cannot set the document's name and open options", result);
  }
}

CalsDocument::~CalsDocument() {
  Close();
  entries_.Free(doc_);
}

int32_t CalsDocument::Open() { return entries_.DocOpen(doc_); }

int32_t CalsDocument::OpenPage(uint32_t mode) { return entries_.PageOpen(doc_, &page_, 1, mode); }

void CalsDocument::Close() {
  // The page is closed before its document, and forgotten so that a second Close, such as the
  // destructor's, does not close it again.
  if (page_ != nullptr) {
    entries_.PageClose(page_);
    page_ = nullptr;
  }
  entries_.DocClose(doc_);
}

} // namespace calstool
