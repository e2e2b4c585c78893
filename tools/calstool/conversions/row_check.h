// The row check of a PDF's pages: every row of each page decoded once,
// only verifying (no pixels made), so that a page a viewer would show as
// garbage is an error naming the row. It runs on a thread of its own from
// the moment it is made, so that loading the PDF module, writing the PDF
// and syncing it all run beside it and the time is the check's rather than
// the sum. Each page's input is read once more, so memory stays flat.
#pragma once

#include "conversions/pdf_sheets.h"
#include "driver/driver.h"
#include "io/thread_beside.h"

#include <cstdint>
#include <future>
#include <optional>
#include <vector>

namespace calstool {

class RowCheck {
public:
  // Starts checking the sheets' pages in order (of the sheets it keeps
  // the names and pages) on a thread beside the caller's
  // (io/thread_beside.h); where no thread can be started, the check runs
  // in Sizes(). driver must outlive the check: the destructor waits for
  // the thread, its outcome unheard.
  RowCheck(const Driver &driver, const std::vector<PdfSheet> &sheets);
  RowCheck(const RowCheck &) = delete; // the thread runs this one's task
  RowCheck &operator=(const RowCheck &) = delete;

  // Each page's coded bytes as the check counted them (the bytes after
  // the last row, an end-of-block code or padding, among them), once the
  // check is done. Throws the check's ToolError. Called once.
  std::vector<uint64_t> Sizes();

private:
  std::packaged_task<std::vector<uint64_t>()> task_;
  std::future<std::vector<uint64_t>> sizes_;
  std::optional<ThreadBeside> thread_; // ends first, with the task still there
};

} // namespace calstool
