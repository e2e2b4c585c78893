/*
 * Reads the header of each CALS input of a PDF into a sheet, and refuses pages that the options
 * rule out before any row is decoded. ReadPdfSheets makes the set, in input order, and stops at
 * the first input that fails. ExpectUnchanged is for later, when an input is opened again and has
 * to match its sheet.
 */
#include "conversions/pdf_sheets.h"

#include "cals/cals_reader.h"
#include "cals/page_reading.h"
#include "driver/tool_error.h"
#include "formats/pdf_page_geometry.h"
#include "raster/pixel_limit.h"
#include "text/printable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace calstool {

namespace {

// The lengths must match as well as the letters, so "none" counts while "NONE1" and an empty value
// do not. The cast is needed because toupper is undefined for negative char values.
bool IsNone(const std::string &value) {
  return std::equal(value.begin(), value.end(), "NONE", "NONE" + 4, [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == b;
  });
}

// The value of the header's first record with this keyword, when it is
// there and is not "NONE".
std::string RecordText(const CalsHeader &header, const std::string &keyword) {
  // The first match decides: a "NONE" there gives an empty text even if a later record repeats the
  // keyword with a value.
  for (const HeaderRecord &record : header.records)
    if (record.keyword == keyword)
      return IsNone(record.value) ? std::string() : record.value;
  return std::string();
}

// The document's title: the source document's id, else the figure's id.
std::string TitleOf(const CalsHeader &header) {
  std::string title = RecordText(header, "srcdocid");
  return title.empty() ? RecordText(header, "figid") : title;
}

// PDF/A-1 has no /UserUnit, so a page of more than 200 inches cannot be
// one. Throws ToolError about the input.
void RefuseTooLargeForPdfa(const PdfSheet &sheet) {
  const PageAttributes &page = sheet.page;
  int32_t dpi = DotsPerInch(page.resolution);
  if (GeometryOfPage(page.width, page.height, dpi, page.layout).user_unit == 1)
    return;
  auto inches = [dpi](uint32_t pixels) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(pixels) / dpi);
    return std::string(text);
  };
  throw ToolError(sheet.name, "the page is " + inches(page.width) + " x " + inches(page.height) +
                                  " inches at " + std::to_string(dpi) +
                                  " dpi; PDF/A-1 allows at most 200 inches (14400 points) a side");
}

} // namespace

PdfSheetSet ReadPdfSheets(const Driver &driver, const ConvertOptions &options,
                          const std::vector<std::string> &inputs) {
  PdfSheetSet set;
  set.pdfa = options.pdfa;
  for (const std::string &name : inputs) {
    CalsReader reader(driver, name);
    PageReading reading = ReadPageToConvert(driver, reader, options.page);
    PdfSheet sheet{name, reading.attributes, {}, 0};
    for (const HeaderRecord &record : reading.header.records)
      sheet.header_records.push_back(record.bytes);
    // Has to come before the PDF/A check, which measures in inches: 60000 pixels are 300 inches at
    // 200 dpi and refused, but 150 inches at 400 dpi and accepted.
    if (options.dpi)
      sheet.page.resolution = Resolution{*options.dpi, 1};
    if (options.pdfa)
      RefuseTooLargeForPdfa(sheet);
    // The pixel limit bounds what is decoded, so it applies only when the pages are to be checked.
    if (options.verify)
      CheckPixelLimit(sheet.page.width, sheet.page.height, options.max_pixels, name);
    if (set.title.empty())
      set.title = Printable(TitleOf(reading.header));
    set.sheets.push_back(std::move(sheet));
  }
  return set;
}

// Only the size is compared. The sheet's density may be the one from the options, so it could
// differ from the header's in an unchanged file.
void ExpectUnchanged(const CalsReader &reader, const PdfSheet &sheet) {
  const PageAttributes &now = reader.attributes();
  if (now.width != sheet.page.width || now.height != sheet.page.height)
    throw ToolError(sheet.name, "the file changed while it was being converted");
}

} // namespace calstool
