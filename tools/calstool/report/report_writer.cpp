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

ReportThumbnail::ReportThumbnail(const ReportWriter &report, const Driver &driver,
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
void ReportThumbnail::Start(const PageAttributes &page) {
  try {
    drawing_ = std::make_unique<PartialThumbnail>(
        driver_, page, FitBox{kReportThumbnailSide, kReportThumbnailSide}, kDefaultMaxPixels,
        report_.ThumbnailPath(index_), report_.ThumbnailPath(index_),
        LinksAtOutputs::Replaced);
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

std::string ReportThumbnail::Finish() {
  if (drawing_ == nullptr)
    return std::string();
  try {
    uint32_t rows = drawing_->Finish();
    drawing_.reset();
    return rows == 0 ? std::string() : ReportThumbnailName(index_);
  } catch (const std::exception &) {
    drawing_.reset();
    return std::string();
  }
}

void ReportWriter::Finish(const std::vector<CheckResult> &results,
                          const std::vector<std::string> &thumbnails,
                          const CheckSummary &summary) {
  OutputTarget target(Driver::Get(), dir_ + "/index.html", LinksAtOutputs::Replaced);
  WriteReportPage(target.OpenBytes(), results, thumbnails, summary);
  target.Commit();
}

} // namespace calstool
