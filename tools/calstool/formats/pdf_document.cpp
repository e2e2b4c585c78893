#include "formats/pdf_document.h"

#include "driver/tool_error.h"
#include "formats/pdf_errors.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>

namespace calstool {

namespace {

// A PDF begins with "%PDF-" within its first 1024 bytes, and its last
// 1024 bytes hold the "%%EOF" that ends it (readers accept bytes before the
// one and after the other up to that far).
constexpr std::size_t kFrameReach = 1024;

std::string ReadAt(ByteInput &input, uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  input.Seek(offset);
  bytes.resize(input.Read(bytes.data(), size));
  return bytes;
}

} // namespace

PdfDocument::PdfDocument(const Driver &driver, const std::string &name) : input_(driver, name) {
  CheckFrame();
  pdf_.setLogger(SilentPdfLogger());
  pdf_.setSuppressWarnings(true);
  try {
    pdf_.processInputSource(std::make_shared<PdfInputSource>(input_));
    pages_ = QPDFPageDocumentHelper(pdf_).getAllPages();
  } catch (...) {
    ThrowAsPdfError(name);
  }
  if (pages_.empty())
    throw ToolError(name, "the PDF has no pages");
}

// The checks that tell a file that is no PDF, or the first part of one,
// from a damaged PDF: libqpdf would otherwise rebuild what it can of
// either and read on.
void PdfDocument::CheckFrame() {
  uint64_t size = input_.Size();
  if (ReadAt(input_, 0, kFrameReach).find("%PDF-") == std::string::npos)
    throw ToolError(name(), "not a PDF file (it does not begin with %PDF-)");
  uint64_t tail = std::min<uint64_t>(size, kFrameReach);
  if (ReadAt(input_, size - tail, static_cast<std::size_t>(tail)).find("%%EOF") ==
      std::string::npos)
    throw ToolError(name(), "the PDF is cut short (it does not end with %%EOF)");
  input_.Seek(0);
}

} // namespace calstool
