#include "report/report_writer.h"

#include "cals/cals_reader.h"
#include "conversions/cals_to_thumbnail.h"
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

// The page is opened again by name; its layout is the one the check found,
// so that the thumbnail shows the page as the card describes it. A page
// whose data breaks shows the rows before the break, the rest hatched. A
// file that cannot be shown at all (not CALS, not one row decoded) gets no
// thumbnail, and nothing of one is left behind.
std::string ReportWriter::WriteThumbnail(const Driver &driver, std::size_t index,
                                         const CheckResult &result) {
  if (!result.width || !result.height)
    return std::string();
  std::string name = ReportThumbnailName(index);
  try {
    CalsReader reader(driver, result.path);
    PageAttributes page = reader.attributes();
    if (result.layout)
      page.layout = *result.layout;
    if (CalsToPartialThumbnail(driver, reader, page,
                               FitBox{kReportThumbnailSide, kReportThumbnailSide},
                               kDefaultMaxPixels, dir_ + "/" + name) == 0)
      return std::string();
  } catch (const std::exception &) {
    return std::string();
  }
  return name;
}

void ReportWriter::Finish(const std::vector<CheckResult> &results,
                          const std::vector<std::string> &thumbnails,
                          const CheckSummary &summary) {
  OutputTarget target(Driver::Get(), dir_ + "/index.html");
  WriteReportPage(target.OpenBytes(), results, thumbnails, summary);
  target.Commit();
}

} // namespace calstool
