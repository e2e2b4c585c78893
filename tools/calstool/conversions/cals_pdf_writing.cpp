#include "conversions/cals_pdf_writing.h"

#include "cals/cals_reader.h"
#include "conversions/coded_copy.h"
#include "driver/tool_error.h"
#include "formats/pdf_writer.h"

namespace calstool {

namespace {

// The coded bytes of the sheet, counted: the PDF tells an image's length
// before its data.
uint64_t CodedSize(const Driver &driver, const PdfSheet &sheet) {
  CalsReader reader(driver, sheet.name);
  ExpectUnchanged(reader, sheet);
  uint64_t size = 0;
  CopyCoded(reader, [&size](const uint8_t *, std::size_t count) { size += count; });
  return size;
}

// The input read again while the PDF is written: its coded bytes to
// piece, their count in the sheet, which must be the counting's.
void CopyCodedAgain(const Driver &driver, PdfSheet &sheet, uint64_t coded_size,
                    const CodedPiece &piece) {
  CalsReader reader(driver, sheet.name);
  ExpectUnchanged(reader, sheet);
  sheet.copied_size = 0;
  CopyCoded(reader, [&piece, &sheet, coded_size](const uint8_t *bytes, std::size_t count) {
    sheet.copied_size += count;
    if (sheet.copied_size > coded_size)
      throw ToolError(sheet.name, "the file changed while it was being converted");
    piece(bytes, count);
  });
  if (sheet.copied_size != coded_size)
    throw ToolError(sheet.name, "the file changed while it was being converted");
}

} // namespace

void WriteCalsPdf(const Driver &driver, PdfSheetSet &set, ByteOutput &output,
                  const std::string &out) {
  PdfInfo info;
  info.producer = "calstool " CALSTOOL_VERSION;
  info.pdfa = set.pdfa;
  info.title = set.title;
  std::vector<PdfImagePage> pages;
  for (PdfSheet &sheet : set.sheets) {
    PdfImagePage page;
    page.width = sheet.page.width;
    page.height = sheet.page.height;
    page.dpi = DotsPerInch(sheet.page.resolution);
    page.layout = sheet.page.layout;
    page.coded_size = CodedSize(driver, sheet);
    page.header_records = sheet.header_records;
    page.coded = [&driver, &sheet, size = page.coded_size](const CodedPiece &piece) {
      CopyCodedAgain(driver, sheet, size, piece);
    };
    pages.push_back(std::move(page));
  }
  WritePdf(pages, info, output, out);
}

} // namespace calstool
