#include "conversions/cals_to_pdf.h"

#include "conversions/pdf_sheets.h"
#include "conversions/row_check.h"
#include "driver/tool_error.h"
#include "io/output_file.h"
#include "modules/pdf_module.h"

#include <exception>
#include <optional>

namespace calstool {

void CalsToPdf(const Driver &driver, const ConvertOptions &options,
               const std::vector<std::string> &inputs, const std::string &out) {
  // Refuses an output it cannot write before any work.
  OutputTarget target(driver, out, options.links_at_outputs);
  PdfSheetSet set = ReadPdfSheets(driver, options, inputs);
  std::optional<RowCheck> check;
  if (options.verify)
    check.emplace(driver, set.sheets);
  // Loading the module, writing and syncing the file run beside the check;
  // a failed check is the error to tell, whatever they did.
  std::exception_ptr write_failure;
  try {
    PdfModule::Get().WriteCalsPdf(driver, set, target.OpenBytes(), out);
    target.Complete();
  } catch (...) {
    write_failure = std::current_exception();
  }
  if (check) {
    const std::vector<uint64_t> sizes = check->Sizes();
    if (!write_failure)
      for (std::size_t k = 0; k < set.sheets.size(); ++k)
        if (sizes[k] != set.sheets[k].copied_size)
          throw ToolError(set.sheets[k].name, "the file changed while it was being converted");
  }
  if (write_failure)
    std::rethrow_exception(write_failure);
  target.Commit();
}

} // namespace calstool
