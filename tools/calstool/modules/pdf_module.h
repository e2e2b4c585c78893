// The program's side of the PDF module (modules/pdf_module_table.h): the
// conversions to and from PDF as the rest of calstool calls them, the
// module loaded the first time one of them is.
#pragma once

#include "conversions/convert_options.h"
#include "conversions/page_outputs.h"
#include "driver/driver.h"
#include "modules/pdf_module_table.h"

#include <optional>
#include <string>
#include <vector>

namespace calstool {

class PdfModule {
public:
  // Loads the module on first use, by its full path (modules/own_module.h),
  // and keeps it. Throws ToolError, in one line, when it is missing, of
  // another build or incomplete; a later call tries again.
  static const PdfModule &Get();

  // As conversions/cals_pdf_writing.h and conversions/pdf_to_cals.h
  // describe them; they throw what those throw.
  void WriteCalsPdf(const Driver &driver, PdfSheetSet &set, ByteOutput &output,
                    const std::string &out) const;
  void PdfToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
                 const std::string &out) const;
  std::vector<PageOutcome> PdfPagesToCals(const Driver &driver, const ConvertOptions &options,
                                          const std::string &in, const std::string &out_stem,
                                          bool keep_existing,
                                          std::optional<int> planned = std::nullopt) const;
  int PdfPageCount(const Driver &driver, const std::string &in) const;
  // libqpdf's version, for --version.
  std::string LibraryVersion() const;

  PdfModule(const PdfModule &) = delete;
  PdfModule &operator=(const PdfModule &) = delete;

private:
  PdfModule();

  const PdfModuleTable *table_ = nullptr;
};

} // namespace calstool
