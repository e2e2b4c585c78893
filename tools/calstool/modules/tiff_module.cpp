/*
 * Loads the TIFF module once, checks its table and forwards each conversion through it.
 * Construction runs in a fixed order: library, entry point, interrupt state, then the checks, so
 * that no conversion runs through an unchecked table. Each conversion method passes its arguments
 * by address with a FailureCatcher, which raises a reported failure again as an exception on this
 * side.
 */
#include "modules/tiff_module.h"

#include "driver/tool_error.h"
#include "modules/own_module.h"

namespace calstool {

namespace {

constexpr const char kLabel[] = "TIFF module";

// Checked once at load, so the methods below call through the table without testing for null.
bool TableComplete(const TiffModuleTable &table) {
  return table.cals_to_tiff != nullptr && table.tiff_to_cals != nullptr &&
         table.tiff_pages_to_cals != nullptr && table.tiff_page_count != nullptr &&
         table.library_version != nullptr;
}

} // namespace

TiffModule::TiffModule() {
  HMODULE module = LoadOwnModule("calstool-tiff", kLabel);
  auto entry = OwnModuleEntry<CalstoolTiffModuleFn>(module, CALSTOOL_TIFF_MODULE_ENTRY, kLabel);
  table_ = entry(CurrentInterruptState());
  // A null table is passed on as level 0 with no version, so nothing is read through it here. This
  // comes before the function pointers are read, as a table of another shape could hold them
  // elsewhere.
  CheckModuleTable(table_, table_ ? table_->level : 0, table_ ? table_->version : nullptr,
                   kTiffModuleLevel, kLabel);
  if (!TableComplete(*table_))
    throw ToolError(kLabel, "the module's table is incomplete");
}

const TiffModule &TiffModule::Get() {
  // A constructor that throws leaves the static uninitialised, so the next call builds it afresh.
  static const TiffModule module;
  return module;
}

void TiffModule::CalsToTiff(const Driver &driver, const ConvertOptions &options,
                            const std::vector<std::string> &inputs,
                            const std::string &out) const {
  FailureCatcher catcher;
  catcher.ThrowIfFailed(table_->cals_to_tiff(&driver, &options, &inputs, &out, catcher.failure()),
                        kLabel);
}

void TiffModule::TiffToCals(const Driver &driver, const ConvertOptions &options,
                            const std::string &in, const std::string &out) const {
  FailureCatcher catcher;
  catcher.ThrowIfFailed(table_->tiff_to_cals(&driver, &options, &in, &out, catcher.failure()),
                        kLabel);
}

std::vector<PageOutcome> TiffModule::TiffPagesToCals(const Driver &driver,
                                                     const ConvertOptions &options,
                                                     const std::string &in,
                                                     const std::string &out_stem,
                                                     bool keep_existing,
                                                     std::optional<int> planned) const {
  std::vector<PageOutcome> outcomes;
  FailureCatcher catcher;
  // No planned count crosses as -1, while a planned 0 stays 0.
  catcher.ThrowIfFailed(table_->tiff_pages_to_cals(&driver, &options, &in, &out_stem,
                                                   keep_existing ? 1 : 0, planned ? *planned : -1,
                                                   &outcomes, catcher.failure()),
                        kLabel);
  return outcomes;
}

int TiffModule::TiffPageCount(const Driver &driver, const std::string &in) const {
  int32_t count = 0;
  FailureCatcher catcher;
  catcher.ThrowIfFailed(table_->tiff_page_count(&driver, &in, &count, catcher.failure()), kLabel);
  return count;
}

std::string TiffModule::LibraryBanner() const { return table_->library_version(); }

} // namespace calstool
