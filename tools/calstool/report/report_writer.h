// check --report DIR: a page to look at, DIR/index.html, with a card per
// file (its thumbnail, name, size, layout and verdict) and a thumbnail
// file per page that can be shown.
#pragma once

#include "archive/check_result.h"
#include "archive/file_check.h"
#include "conversions/cals_to_thumbnail.h"
#include "driver/driver.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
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

  // The local name the thumbnail of the run's file number index is
  // written to.
  std::string ThumbnailPath(std::size_t index) const;

  // A finished thumbnail, complete under its temporary name, to be put in
  // place by Finish(). Safe to call from many workers at once.
  void Keep(std::string name, std::unique_ptr<OutputTarget> thumbnail);
  // Syncs to the disk the thumbnails kept since the last call. For the
  // thread that hands on the run's results, which waits on the workers:
  // the disk is then waited for while the next files are checked, not at
  // the end. A thumbnail that fails to sync is left out of the page.
  void SyncKept();

  // Puts the kept thumbnails in place, all of them synced to the disk
  // first, and then writes index.html: a card per result, in the order
  // given, with the thumbnail names ReportThumbnail::Finish returned
  // (thumbnails[i] for results[i]; a thumbnail that cannot be put in place
  // is left out), and the summary at the top. Until then a report that was
  // there is as it was: a run that fails or is killed before leaves its
  // page and its thumbnails alone. Throws ToolError.
  void Finish(const std::vector<CheckResult> &results, std::vector<std::string> thumbnails,
              const CheckSummary &summary);

private:
  struct KeptThumbnail {
    std::string name;
    std::unique_ptr<OutputTarget> target;
  };

  std::string dir_;
  std::mutex keeping_;
  std::deque<KeptThumbnail> kept_; // which stay where they are as more come
  std::size_t synced_ = 0;         // of kept_, the first synced_ went through SyncKept()
  std::set<std::string> left_out_;
};

// The thumbnail of one file of the run, drawn from the rows its check
// decodes: a page whose data breaks shows the rows before the break, the
// rest hatched. A file that cannot be shown (not CALS, not Group 4, not one
// row decoded, a thumbnail that cannot be written) gets none, and nothing
// of one is left behind. Safe to use on many workers at once, one file
// each.
class ReportThumbnail {
public:
  ReportThumbnail(ReportWriter &report, const Driver &driver, std::size_t index);

  // For CheckFile: the sink of the page's rows.
  DecodedRowsWanted RowsWanted();
  // Finishes what the rows drew (on the worker that checked the file).
  void FinishDrawing();
  // Writes it and gives it to the report to put in place; returns its name
  // relative to the report's folder, or "" when there is none. May run on
  // another thread than the drawing, once FinishDrawing() has returned.
  // Never throws for a bad file.
  std::string Write();

private:
  void Start(const PageAttributes &page);
  void AddRow(const uint32_t *changes);

  ReportWriter &report_;
  const Driver &driver_;
  std::size_t index_;
  std::unique_ptr<PartialThumbnail> drawing_; // none once it has failed or drew nothing
};

} // namespace calstool
