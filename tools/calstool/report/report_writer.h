// check --report DIR: a page to look at, DIR/index.html, with a card per
// file (its thumbnail, name, size, layout and verdict) and a thumbnail
// file per page that can be shown.
#pragma once

#include "archive/check_result.h"
#include "driver/driver.h"

#include <cstddef>
#include <string>
#include <vector>

namespace calstool {

// "thumbnails/00042.png": the name, relative to the report's folder, that
// the thumbnail of the run's file number index is given; in the run's
// order, so that a listing of the folder follows the page.
std::string ReportThumbnailName(std::size_t index);

class ReportWriter {
public:
  // Creates dir, and what the thumbnails go into, when they are not there.
  // Throws ToolError about dir.
  explicit ReportWriter(std::string dir);

  // Writes the thumbnail of the run's file number index (the check has
  // filled result); safe to call from many workers at once. Returns its
  // name relative to the folder, or "" when the page cannot be shown.
  // Never throws for a bad file.
  std::string WriteThumbnail(const Driver &driver, std::size_t index, const CheckResult &result);

  // Writes index.html: a card per result, in the order given, with the
  // thumbnail names WriteThumbnail returned (thumbnails[i] for results[i]),
  // and the summary at the top. Throws ToolError.
  void Finish(const std::vector<CheckResult> &results, const std::vector<std::string> &thumbnails,
              const CheckSummary &summary);

private:
  std::string dir_;
};

} // namespace calstool
