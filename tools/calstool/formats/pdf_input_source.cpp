#include "formats/pdf_input_source.h"

#include "driver/tool_error.h"

#include <algorithm>
#include <cstdio>

namespace calstool {

PdfInputSource::PdfInputSource(ByteInput &input, uint64_t size) : input_(input), size_(size) {}

// Past the end of the line at the current position: the offset of its
// first end-of-line byte (or of the end of the input), with the position
// left after every end-of-line byte that follows it.
qpdf_offset_t PdfInputSource::findAndSkipNextEOL() {
  char byte = 0;
  while (ReadWithin(&byte, 1) == 1) {
    if (byte != '\r' && byte != '\n')
      continue;
    auto end_of_line = static_cast<qpdf_offset_t>(input_.Tell() - 1);
    while (ReadWithin(&byte, 1) == 1) {
      if (byte != '\r' && byte != '\n') {
        input_.Seek(input_.Tell() - 1);
        break;
      }
    }
    return end_of_line;
  }
  return static_cast<qpdf_offset_t>(input_.Tell());
}

void PdfInputSource::seek(qpdf_offset_t offset, int whence) {
  qpdf_offset_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<qpdf_offset_t>(input_.Tell())
                                            : static_cast<qpdf_offset_t>(size_);
  qpdf_offset_t target = base + offset;
  if (target < 0)
    throw ToolError(input_.name(), "the PDF points before its own start");
  input_.Seek(static_cast<uint64_t>(target));
}

std::size_t PdfInputSource::read(char *buffer, std::size_t length) {
  last_offset = static_cast<qpdf_offset_t>(input_.Tell());
  return ReadWithin(buffer, length);
}

std::size_t PdfInputSource::ReadWithin(char *buffer, std::size_t length) {
  uint64_t left = input_.Tell() < size_ ? size_ - input_.Tell() : 0;
  return input_.Read(buffer, static_cast<std::size_t>(std::min<uint64_t>(length, left)));
}

void PdfInputSource::unreadCh(char) {
  if (input_.Tell() > 0)
    input_.Seek(input_.Tell() - 1);
}

} // namespace calstool
