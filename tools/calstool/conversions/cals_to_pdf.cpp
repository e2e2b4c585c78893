#include "conversions/cals_to_pdf.h"

#include "cals/cals_reader.h"
#include "codec/g4_decoder.h"
#include "cals/page_reading.h"
#include "conversions/coded_copy.h"
#include "driver/tool_error.h"
#include "formats/pdf_page_geometry.h"
#include "formats/pdf_writer.h"
#include "io/output_file.h"
#include "raster/pixel_limit.h"
#include "text/printable.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <future>
#include <system_error>

namespace calstool {

namespace {

// What the first reading of an input found, for the second, which copies
// its coded bytes into the PDF.
struct Sheet {
  std::string name;
  PageAttributes page;
  uint64_t coded_size = 0;  // as the first reading counted them
  uint64_t copied_size = 0; // the coded bytes that went into the PDF
  std::vector<std::string> header_records;
};

bool IsNone(const std::string &value) {
  return std::equal(value.begin(), value.end(), "NONE", "NONE" + 4, [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == b;
  });
}

// The value of the header's first record with this keyword, when it is
// there and is not "NONE".
std::string RecordText(const CalsHeader &header, const std::string &keyword) {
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

// Decodes every row of the page once, only verifying them, so that a page
// a viewer would show as garbage is an error naming the row; returns the
// number of coded bytes. Throws ToolError.
uint64_t CheckedCodedSize(CalsReader &reader, const PageAttributes &page) {
  uint64_t size = 0;
  CodedInput input{[&reader, &size](uint8_t *bytes, std::size_t count) {
    std::size_t got = reader.Read(bytes, count);
    size += got;
    return got;
  }};
  G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
  for (uint32_t row = 0; row < page.height; ++row)
    decoder.SkipRow();
  // The bytes after the last row (an end-of-block code, padding) go into
  // the PDF as well.
  std::vector<uint8_t> rest(64 * 1024);
  while (std::size_t got = reader.Read(rest.data(), rest.size()))
    size += got;
  return size;
}

// The input opened again, to be checked or copied, must still be what the
// first reading found: else it is an error, not a page of other data.
void ExpectUnchanged(const CalsReader &reader, const Sheet &sheet) {
  const PageAttributes &now = reader.attributes();
  if (now.width != sheet.page.width || now.height != sheet.page.height)
    throw ToolError(sheet.name, "the file changed while it was being converted");
}

// The coded bytes of the sheet, counted: the PDF tells an image's length
// before its data. Read while the row check runs on its own thread.
uint64_t CodedSize(const Driver &driver, const Sheet &sheet) {
  CalsReader reader(driver, sheet.name);
  ExpectUnchanged(reader, sheet);
  uint64_t size = 0;
  CopyCoded(reader, [&size](const uint8_t *, std::size_t count) { size += count; });
  return size;
}

// The input read again while the PDF is written: its coded bytes to
// piece, their count in the sheet, which must be the first reading's.
void CopyCodedAgain(const Driver &driver, Sheet &sheet, const CodedPiece &piece) {
  CalsReader reader(driver, sheet.name);
  ExpectUnchanged(reader, sheet);
  sheet.copied_size = 0;
  CopyCoded(reader, [&piece, &sheet](const uint8_t *bytes, std::size_t count) {
    sheet.copied_size += count;
    if (sheet.copied_size > sheet.coded_size)
      throw ToolError(sheet.name, "the file changed while it was being converted");
    piece(bytes, count);
  });
  if (sheet.copied_size != sheet.coded_size)
    throw ToolError(sheet.name, "the file changed while it was being converted");
}

// The row check of every sheet, in order, on a thread of its own while the
// PDF is written, so that the time is the longer of the two, not their
// sum; where no thread can be started, when its result is asked for. The
// result is each sheet's coded size; the check's ToolError comes out of
// get(). Each check reads its input once more, so memory stays flat.
std::future<std::vector<uint64_t>> CheckRowsAside(const Driver &driver,
                                                  const std::vector<Sheet> &sheets) {
  auto check = [&driver, &sheets] {
    std::vector<uint64_t> sizes;
    for (const Sheet &sheet : sheets) {
      CalsReader reader(driver, sheet.name);
      ExpectUnchanged(reader, sheet);
      sizes.push_back(CheckedCodedSize(reader, sheet.page));
    }
    return sizes;
  };
  try {
    return std::async(std::launch::async, check);
  } catch (const std::system_error &) {
    return std::async(std::launch::deferred, check);
  }
}

// PDF/A-1 has no /UserUnit, so a page of more than 200 inches cannot be
// one. Throws ToolError about the input.
void RefuseTooLargeForPdfa(const Sheet &sheet) {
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

void CalsToPdf(const Driver &driver, const ConvertOptions &options,
               const std::vector<std::string> &inputs, const std::string &out) {
  // Refuses an output it cannot write before any work.
  OutputTarget target(driver, out, options.links_at_outputs);
  std::vector<Sheet> sheets;
  PdfInfo info;
  info.producer = "calstool " CALSTOOL_VERSION;
  info.pdfa = options.pdfa;
  for (const std::string &name : inputs) {
    CalsReader reader(driver, name);
    PageReading reading = ReadPageToConvert(driver, reader, options.page);
    Sheet sheet{name, reading.attributes, 0, 0, {}};
    for (const HeaderRecord &record : reading.header.records)
      sheet.header_records.push_back(record.bytes);
    if (options.dpi)
      sheet.page.resolution = Resolution{*options.dpi, 1};
    if (options.pdfa)
      RefuseTooLargeForPdfa(sheet);
    if (options.verify)
      CheckPixelLimit(sheet.page.width, sheet.page.height, options.max_pixels, name);
    // The first sheet that names its drawing names the set.
    if (info.title.empty())
      info.title = Printable(TitleOf(reading.header));
    sheets.push_back(std::move(sheet));
  }

  std::future<std::vector<uint64_t>> checked;
  if (options.verify)
    checked = CheckRowsAside(driver, sheets);
  // A failed check is the error to tell, whatever the counting and the
  // writing did; the output is committed only once the check has passed.
  std::exception_ptr write_failure;
  try {
    std::vector<PdfImagePage> pages;
    for (Sheet &sheet : sheets) {
      PdfImagePage page;
      page.width = sheet.page.width;
      page.height = sheet.page.height;
      page.dpi = DotsPerInch(sheet.page.resolution);
      page.layout = sheet.page.layout;
      sheet.coded_size = CodedSize(driver, sheet);
      page.coded_size = sheet.coded_size;
      page.header_records = sheet.header_records;
      page.coded = [&driver, &sheet](const CodedPiece &piece) {
        CopyCodedAgain(driver, sheet, piece);
      };
      pages.push_back(std::move(page));
    }
    WritePdf(pages, info, target.OpenBytes(), out);
  } catch (...) {
    write_failure = std::current_exception();
  }
  if (checked.valid()) {
    const std::vector<uint64_t> sizes = checked.get();
    if (!write_failure)
      for (std::size_t k = 0; k < sheets.size(); ++k)
        if (sizes[k] != sheets[k].copied_size)
          throw ToolError(sheets[k].name, "the file changed while it was being converted");
  }
  if (write_failure)
    std::rethrow_exception(write_failure);
  target.Commit();
}

} // namespace calstool
