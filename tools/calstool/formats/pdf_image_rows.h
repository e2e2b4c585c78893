// The pixels of a PDF image XObject as rows of ink. Group 4 data (CCITT
// with K < 0) is decoded by the tool's own decoder, and its coded bytes
// can be handed on unchanged when its black runs are the ink; any other
// filter libqpdf decodes (Flate, LZW, RunLength, ASCII85, ASCIIHex) is
// decoded by libqpdf and piped through a row at a time, so a large image is
// never held whole; JPEG data is decoded by libjpeg here, a row at a time.
#pragma once

#include "codec/g4_decoder.h"
#include "formats/pdf_sample_ink.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace calstool {

class PdfImageRows {
public:
  using RowSink = std::function<void(const uint8_t *)>;

  // Reads the image's dictionary; throws ToolError about subject for an
  // image of a filter, colour space or size that is not read (JBIG2 and
  // JPEG 2000 among them), also for one larger than a CALS page holds or
  // than max_pixels, and for a predictor whose rows are not the image's.
  PdfImageRows(QPDFObjectHandle image, uint64_t max_pixels, std::string subject);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // True for Group 4 data whose black runs are ink: a CALS page holds its
  // coded bytes unchanged.
  bool coded_as_cals() const { return coded_as_cals_; }
  // Hands every row, top first, to sink, once. Throws ToolError for data
  // that is damaged or ends before the last row.
  void ReadRows(const RowSink &sink);
  // A Group 4 image's coded bytes as the file holds them, decoded once
  // first so that damaged data is refused. Throws ToolError.
  const Buffer &CheckedCodedBytes();

private:
  void ReadGroup4Parameters(QPDFObjectHandle parameters);
  const Buffer &Coded();
  G4Decoder Group4Decoder();
  void ReadGroup4Rows(const RowSink &sink);
  void CheckJpegFrame();
  void ReadJpegRows(const RowSink &sink);
  void ReadDecodedRows(const RowSink &sink);
  [[noreturn]] void Fail(const std::string &problem) const;

  QPDFObjectHandle image_;
  std::string subject_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::unique_ptr<PdfSampleInk> ink_;
  bool group4_ = false;
  bool jpeg_ = false;
  bool black_is_1_ = false;
  bool coded_as_cals_ = false;
  std::shared_ptr<Buffer> coded_;
};

} // namespace calstool
