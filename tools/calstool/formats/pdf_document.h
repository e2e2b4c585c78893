// A PDF file opened for reading its pages through libqpdf. A file that is
// not a PDF, that is cut short, or that is encrypted with a password is
// refused here, with one line for the whole file; bytes after the end of a
// whole PDF are passed over.
#pragma once

#include "driver/driver.h"
#include "formats/pdf_input_source.h"
#include "io/byte_input.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>
#include <string>
#include <vector>

namespace calstool {

class PdfDocument {
public:
  // Opens name and reads its cross-reference table and page tree. Throws
  // ToolError about name.
  PdfDocument(const Driver &driver, const std::string &name);
  PdfDocument(const PdfDocument &) = delete;
  PdfDocument &operator=(const PdfDocument &) = delete;

  const std::string &name() const { return input_.name(); }
  int page_count() const { return static_cast<int>(pages_.size()); }
  // Page number counted from 1.
  QPDFPageObjectHelper &page(int number) { return pages_.at(static_cast<std::size_t>(number - 1)); }
  QPDF &pdf() { return pdf_; }

private:
  void CheckFrame();

  ByteInput input_;
  uint64_t size_ = 0; // of the PDF, without any bytes after its end
  QPDF pdf_;
  std::vector<QPDFPageObjectHelper> pages_;
};

} // namespace calstool
