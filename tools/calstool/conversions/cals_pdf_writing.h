// The PDF of CALS pages, without decoding: each page's coded bytes become
// a CCITTFaxDecode image, at the page's true size, upright. The PDF
// module's side of CALS to PDF (conversions/cals_to_pdf.h).
#pragma once

#include "conversions/pdf_sheets.h"
#include "driver/driver.h"
#include "io/byte_output.h"

#include <string>

namespace calstool {

// One PDF page per sheet, in order, written to output, whose name out is
// the subject of its errors. Each input is read twice more, to count its
// coded bytes and to copy them; each sheet's copied_size is what went into
// the PDF. Throws ToolError naming the input or the output that failed.
void WriteCalsPdf(const Driver &driver, PdfSheetSet &set, ByteOutput &output,
                  const std::string &out);

} // namespace calstool
