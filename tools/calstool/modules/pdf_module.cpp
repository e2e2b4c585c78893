/*
 * Loads the PDF module once, checks its table, and forwards each conversion through it. Results
 * come back through pointers to the caller's variables, and failures through a FailureCatcher that
 * throws them again on this side.
 */
#include "modules/pdf_module.h"

#include "driver/tool_error.h"
#include "modules/own_module.h"

namespace calstool {

namespace {

constexpr const char kLabel[] = "PDF module";

bool TableComplete(const PdfModuleTable &table) {
  return table.write_cals_pdf != nullptr && table.pdf_to_cals != nullptr &&
         table.pdf_pages_to_cals != nullptr && table.pdf_page_count != nullptr &&
         table.library_version != nullptr;
}

} // namespace

PdfModule::PdfModule() {
  HMODULE module = LoadOwnModule("calstool-pdf", kLabel);
  auto entry = OwnModuleEntry<CalstoolPdfModuleFn>(module, CALSTOOL_PDF_MODULE_ENTRY, kLabel);
  // The module gets the program's own interrupt state, so that both work on one state rather than
  // a copy each.
  table_ = entry(CurrentInterruptState());
  // A null table is passed on with level 0 and no version, so it is rejected here before
  // TableComplete dereferences it.
  CheckModuleTable(table_, table_ ? table_->level : 0, table_ ? table_->version : nullptr,
                   kPdfModuleLevel, kLabel);
  if (!TableComplete(*table_))
    throw ToolError(kLabel, "the module's table is incomplete");
}

const PdfModule &PdfModule::Get() {
  static const PdfModule module;
  return module;
}

void PdfModule::WriteCalsPdf(const Driver &driver, PdfSheetSet &set, ByteOutput &output,
                             const std::string &out) const {
  // Each call has its own catcher, so no report from an earlier call can be left in it. The
  // module's function has returned before ThrowIfFailed starts, which keeps the exception from
  // passing through the module's frames.
  FailureCatcher catcher;
  catcher.ThrowIfFailed(
      table_->write_cals_pdf(&driver, &set, &output, &out, catcher.failure()), kLabel);
}

void PdfModule::PdfToCals(const Driver &driver, const ConvertOptions &options,
                          const std::string &in, const std::string &out) const {
  FailureCatcher catcher;
  catcher.ThrowIfFailed(table_->pdf_to_cals(&driver, &options, &in, &out, catcher.failure()),
                        kLabel);
}

std::vector<PageOutcome> PdfModule::PdfPagesToCals(const Driver &driver,
                                                   const ConvertOptions &options,
                                                   const std::string &in,
                                                   const std::string &out_stem, bool keep_existing,
                                                   std::optional<int> planned) const {
  std::vector<PageOutcome> outcomes;
  FailureCatcher catcher;
  // The table takes plain integers: no plan goes over as -1, a plan of 12 as 12, and the module
  // reads a negative number as no plan. If the call fails, the throw discards outcomes.
  catcher.ThrowIfFailed(table_->pdf_pages_to_cals(&driver, &options, &in, &out_stem,
                                                  keep_existing ? 1 : 0, planned ? *planned : -1,
                                                  &outcomes, catcher.failure()),
                        kLabel);
  return outcomes;
}

int PdfModule::PdfPageCount(const Driver &driver, const std::string &in) const {
  // An int32_t because the module writes through a pointer to exactly that type.
  int32_t count = 0;
  FailureCatcher catcher;
  catcher.ThrowIfFailed(table_->pdf_page_count(&driver, &in, &count, catcher.failure()), kLabel);
  return count;
}

std::string PdfModule::LibraryVersion() const { return table_->library_version(); }

} // namespace calstool
