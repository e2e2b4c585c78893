#include "formats/pdf_document.h"

#include "driver/tool_error.h"
#include "formats/pdf_errors.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <string_view>

namespace calstool {

namespace {

// A PDF begins with "%PDF-" within its first 1024 bytes, and its last
// 1024 bytes hold the "%%EOF" that ends it (readers accept bytes before the
// one and after the other up to that far).
constexpr std::size_t kFrameReach = 1024;
// Past that, the end is looked for from the back in pieces this large,
// each overlapping the one after it by the reach of the trailer's end.
constexpr std::size_t kSearchPiece = 64 * 1024;
constexpr std::size_t kTrailerEndReach = 64;
constexpr char kEndMark[] = "%%EOF";
constexpr std::size_t kEndMarkSize = sizeof kEndMark - 1;

std::string ReadAt(ByteInput &input, uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  input.Seek(offset);
  bytes.resize(input.Read(bytes.data(), size));
  return bytes;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

// Whether the text before an end mark, at bytes[at], is the end of a
// trailer: "startxref", the cross-reference's offset and the mark, apart
// by white-space.
bool EndsTrailer(const std::string &bytes, std::size_t at) {
  auto skip = [&](auto accept) {
    while (at > 0 && accept(bytes[at - 1]))
      --at;
  };
  skip(IsSpace);
  std::size_t digits_end = at;
  skip([](char c) { return c >= '0' && c <= '9'; });
  if (at == digits_end)
    return false;
  skip(IsSpace);
  constexpr std::string_view kStart = "startxref";
  return at >= kStart.size() && bytes.compare(at - kStart.size(), kStart.size(), kStart) == 0;
}

// Where the PDF's last revision ends: just past the last end mark that
// closes a trailer, 0 when there is none. Read from the back, a piece at a
// time, so that memory stays bounded however long the file is.
uint64_t EndOfLastTrailer(ByteInput &input, uint64_t size) {
  uint64_t end = size;
  while (end > 0) {
    uint64_t start = end > kSearchPiece ? end - kSearchPiece : 0;
    std::string bytes = ReadAt(input, start, static_cast<std::size_t>(end - start));
    for (std::size_t at = bytes.rfind(kEndMark); at != std::string::npos;
         at = at == 0 ? std::string::npos : bytes.rfind(kEndMark, at - 1)) {
      // A mark near the piece's start is judged in the piece before it,
      // which holds what comes before the mark.
      if (at < kTrailerEndReach && start > 0)
        break;
      if (EndsTrailer(bytes, at))
        return start + at + kEndMarkSize;
    }
    if (start == 0)
      break;
    end = start + kTrailerEndReach + kEndMarkSize;
  }
  return 0;
}

} // namespace

PdfDocument::PdfDocument(const Driver &driver, const std::string &name) : input_(driver, name) {
  CheckFrame();
  pdf_.setLogger(SilentPdfLogger());
  pdf_.setSuppressWarnings(true);
  try {
    pdf_.processInputSource(std::make_shared<PdfInputSource>(input_, size_));
    pages_ = QPDFPageDocumentHelper(pdf_).getAllPages();
  } catch (...) {
    ThrowAsPdfError(name);
  }
  if (pages_.empty())
    throw ToolError(name, "the PDF has no pages");
}

// The checks that tell a file that is no PDF, or the first part of one,
// from a damaged PDF: libqpdf would otherwise rebuild what it can of
// either and read on. A whole PDF followed by more bytes than a reader
// looks past is read as what it is, up to its last trailer, as viewers
// read it.
void PdfDocument::CheckFrame() {
  size_ = input_.Size();
  if (ReadAt(input_, 0, kFrameReach).find("%PDF-") == std::string::npos)
    throw ToolError(name(), "not a PDF file (it does not begin with %PDF-)");
  uint64_t tail = std::min<uint64_t>(size_, kFrameReach);
  if (ReadAt(input_, size_ - tail, static_cast<std::size_t>(tail)).find(kEndMark) ==
      std::string::npos) {
    size_ = EndOfLastTrailer(input_, size_);
    if (size_ == 0)
      throw ToolError(name(), "the PDF is cut short (it does not end with %%EOF)");
  }
  input_.Seek(0);
}

} // namespace calstool
