// The program's side of the TIFF module (modules/tiff_module_table.h): the
// conversions to and from TIFF as the rest of calstool calls them, the
// module loaded the first time one of them is.
#pragma once

#include "conversions/convert_options.h"
#include "conversions/page_outputs.h"
#include "driver/driver.h"
#include "modules/tiff_module_table.h"

#include <optional>
#include <string>
#include <vector>

namespace calstool {

class TiffModule {
public:
  // Loads the module on first use, by its full path (modules/own_module.h),
  // and keeps it. Throws ToolError, in one line, when it is missing, of
  // another build or incomplete; a later call tries again.
  static const TiffModule &Get();

  // As conversions/tiff_conversions.h describes them; they throw what
  // those throw.
  void CalsToTiff(const Driver &driver, const ConvertOptions &options,
                  const std::vector<std::string> &inputs, const std::string &out) const;
  void TiffToCals(const Driver &driver, const ConvertOptions &options, const std::string &in,
                  const std::string &out) const;
  std::vector<PageOutcome> TiffPagesToCals(const Driver &driver, const ConvertOptions &options,
                                           const std::string &in, const std::string &out_stem,
                                           bool keep_existing,
                                           std::optional<int> planned = std::nullopt) const;
  int TiffPageCount(const Driver &driver, const std::string &in) const;
  // libtiff's banner, for --version.
  std::string LibraryBanner() const;

  TiffModule(const TiffModule &) = delete;
  TiffModule &operator=(const TiffModule &) = delete;

private:
  TiffModule();

  const TiffModuleTable *table_ = nullptr;
};

} // namespace calstool
