// One driver document on one name, with at most one page open on it. It
// owns both and gives them back to the driver when it goes.
#pragma once

#include "driver/driver.h"
#include "io/driver_name.h"

#include <string>

namespace calstool {

class CalsDocument {
public:
  // A new document whose TAG_FILE_NAME holds name (as UTF-16) and whose
  // TAG_OPEN_FLAGS holds open_flags. Throws ToolError about subject.
  CalsDocument(const Driver &driver, const std::string &name, int32_t open_flags,
               const std::string &subject);
  ~CalsDocument();
  CalsDocument(const CalsDocument &) = delete;
  CalsDocument &operator=(const CalsDocument &) = delete;

  // RuzIvozDocOpen and RuzIvozPageOpen: the driver's results.
  int32_t Open();
  int32_t OpenPage(uint32_t mode);

  const DriverEntryTable &entries() const { return entries_; }
  CalsPage *page() const { return page_; }
  TagList page_tags() const { return entries_.PageTags(page_); }
  int32_t last_error() const { return entries_.Error(doc_); }

  // Closes the page and the document's stream; the document stays until
  // it goes.
  void Close();

private:
  DriverName name_; // held while the driver may open it
  const DriverEntryTable &entries_;
  CalsDoc *doc_ = nullptr;
  CalsPage *page_ = nullptr;
};

} // namespace calstool
