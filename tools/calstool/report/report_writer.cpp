#include "report/report_writer.h"

#include "cals/cals_reader.h"
#include "driver/tool_error.h"
#include "io/names.h"
#include "io/output_file.h"
#include "raster/pixel_limit.h"
#include "report/report_page.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace calstool {

namespace {

constexpr const char kThumbnailFolder[] = "thumbnails";

} // namespace

std::string ReportThumbnailName(std::size_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/%05llu.png", kThumbnailFolder,
                static_cast<unsigned long long>(index));
  return name;
}

ReportWriter::ReportWriter(std::string dir) : dir_(std::move(dir)) {
  if (!IsLocalName(dir_))
    throw ToolError(dir_, "a report is written to a local folder");
  std::error_code error;
  std::filesystem::path thumbnails =
      std::filesystem::u8path(LocalPath(dir_)) / std::filesystem::u8path(kThumbnailFolder);
  std::filesystem::create_directories(thumbnails, error);
  std::error_code link_error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(thumbnails, link_error)))
    throw ToolError(dir_, std::string("its folder ") + kThumbnailFolder +
                              " is a symbolic link: a report is written into its own folder only");
  if (error || !std::filesystem::is_directory(thumbnails))
    throw ToolError(dir_, "cannot make the report's folder" +
                              (error ? " (" + error.message() + ")" : std::string()));
}

std::string ReportWriter::ThumbnailPath(std::size_t index) const {
  return dir_ + "/" + ReportThumbnailName(index);
}

void ReportWriter::Keep(std::string name, std::unique_ptr<OutputTarget> thumbnail) {
  std::lock_guard<std::mutex> lock(keeping_);
  kept_.push_back(KeptThumbnail{std::move(name), std::move(thumbnail)});
}

ReportThumbnail::ReportThumbnail(ReportWriter &report, const Driver &driver,
                                 std::size_t index)
    : report_(report), driver_(driver), index_(index) {}

DecodedRowsWanted ReportThumbnail::RowsWanted() {
  return [this](const PageAttributes &page) -> DecodedRowSink {
    Start(page);
    if (drawing_ == nullptr)
      return DecodedRowSink();
    return [this](const uint32_t *changes) { AddRow(changes); };
  };
}

// The page is as the check found it: its layout is the one the card tells.
// The thumbnail is held until it is written: a few tens of KB.
void ReportThumbnail::Start(const PageAttributes &page) {
  try {
    drawing_ = std::make_unique<PartialThumbnail>(
        page, FitBox{kReportThumbnailSide, kReportThumbnailSide}, kDefaultMaxPixels, nullptr,
        report_.ThumbnailPath(index_));
  } catch (const std::exception &) {
    drawing_.reset();
  }
}

// A thumbnail that fails is dropped; the check goes on without it.
void ReportThumbnail::AddRow(const uint32_t *changes) {
  if (drawing_ == nullptr)
    return;
  try {
    drawing_->AddRow(changes);
  } catch (const std::exception &) {
    drawing_.reset();
  }
}

void ReportThumbnail::FinishDrawing() {
  if (drawing_ == nullptr)
    return;
  try {
    if (drawing_->Finish() == 0)
      drawing_.reset();
  } catch (const std::exception &) {
    drawing_.reset();
  }
}

std::string ReportThumbnail::Write() {
  if (drawing_ == nullptr)
    return std::string();
  try {
    auto target = std::make_unique<OutputTarget>(driver_, report_.ThumbnailPath(index_),
                                                 LinksAtOutputs::Replaced);
    drawing_->Write(*target);
    drawing_.reset();
    target->Release();
    std::string name = ReportThumbnailName(index_);
    report_.Keep(name, std::move(target));
    return name;
  } catch (const std::exception &) {
    drawing_.reset();
    return std::string();
  }
}

void ReportWriter::SyncKept() {
  std::vector<KeptThumbnail *> unsynced;
  {
    std::lock_guard<std::mutex> lock(keeping_);
    for (; synced_ < kept_.size(); ++synced_)
      unsynced.push_back(&kept_[synced_]);
  }
  for (KeptThumbnail *kept : unsynced) {
    try {
      kept->target->Sync();
    } catch (const std::exception &) {
      left_out_.insert(kept->name);
    }
  }
}

// Every thumbnail reaches the disk before any takes its name, and the page
// too, so that what fails before (a thumbnail left out, a page that cannot
// be written) leaves the report that was there as it was. The page names
// only thumbnails that are in place: should one not take its name, the
// page is written again without it.
void ReportWriter::Finish(const std::vector<CheckResult> &results,
                          std::vector<std::string> thumbnails, const CheckSummary &summary) {
  SyncKept();
  auto page = [&] {
    for (std::string &name : thumbnails)
      if (left_out_.count(name) != 0)
        name.clear();
    auto target = std::make_unique<OutputTarget>(Driver::Get(), dir_ + "/index.html",
                                                 LinksAtOutputs::Replaced);
    WriteReportPage(target->OpenBytes(), results, thumbnails, summary);
    target->Complete();
    return target;
  };
  std::unique_ptr<OutputTarget> written = page();
  bool all_in_place = true;
  for (KeptThumbnail &kept : kept_) {
    if (left_out_.count(kept.name) != 0)
      continue;
    try {
      kept.target->Commit();
    } catch (const std::exception &) {
      left_out_.insert(kept.name);
      all_in_place = false;
    }
  }
  kept_.clear(); // what was left out goes with its temporary file
  if (!all_in_place)
    written = page();
  written->Commit();
}

} // namespace calstool
