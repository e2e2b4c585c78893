// A file read through the driver's streams, as libqpdf reads its input:
// any name the tool reads (a local path, file://, a URL, a routed name)
// is a PDF input, and libqpdf reads only the parts of it it needs.
#pragma once

#include "io/byte_input.h"

#include <qpdf/InputSource.hh>

#include <string>

namespace calstool {

class QPDF_DLL_CLASS PdfInputSource : public InputSource {
public:
  // Reads the first size bytes of input, which outlives this; throws
  // ToolError about its name.
  PdfInputSource(ByteInput &input, uint64_t size);

  qpdf_offset_t findAndSkipNextEOL() override;
  const std::string &getName() const override { return input_.name(); }
  qpdf_offset_t tell() override { return static_cast<qpdf_offset_t>(input_.Tell()); }
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override { input_.Seek(0); }
  std::size_t read(char *buffer, std::size_t length) override;
  void unreadCh(char) override;

private:
  // Reads no further than the first size_ bytes.
  std::size_t ReadWithin(char *buffer, std::size_t length);

  ByteInput &input_;
  uint64_t size_;
};

} // namespace calstool
