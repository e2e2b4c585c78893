#include "formats/pdf_image_rows.h"

#include "codec/g4_decoder.h"
#include "driver/tool_error.h"
#include "formats/input_page_size.h"
#include "formats/jpeg_decoder.h"
#include "formats/jpeg_frame.h"
#include "formats/pdf_errors.h"
#include "formats/pdf_predictors.h"
#include "raster/raster.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

namespace calstool {

namespace {

std::string NameOrEmpty(QPDFObjectHandle object) {
  std::string name;
  return object.getValueAsName(name) ? name : std::string();
}

// Budget for what libjpeg holds of a JPEG image: the coefficients (two
// bytes a sample) of a progressive image, or of one of several scans, are
// held whole. A progressive image over it is refused from its frame
// header, any other when libjpeg reaches the budget.
constexpr uint64_t kMaxJpegBytes = 1024ull * 1024 * 1024;

// Thrown into libqpdf to stop its decoding early: libqpdf catches
// std::exception from a pipeline, cleans up and returns failure.
struct StopDecoding : std::runtime_error {
  StopDecoding() : std::runtime_error("stopped") {}
};

// Decoded samples from libqpdf, gathered into rows: each full row goes to
// the sink as ink. Once the last row is in, or the sink has failed, the
// decoding is stopped; the sink's failure is kept for the caller.
class RowPipeline : public Pipeline {
public:
  RowPipeline(const PdfSampleInk &ink, uint32_t width, uint32_t height,
              const PdfImageRows::RowSink &sink)
      : Pipeline("image rows", nullptr), ink_(ink), width_(width), height_(height), sink_(sink),
        samples_(static_cast<std::size_t>(ink.SampleRowBytes(width))), row_(RowBytes(width)) {}

  void write(const unsigned char *data, std::size_t length) override {
    while (length > 0) {
      if (rows_ == height_ || failure_)
        throw StopDecoding();
      std::size_t piece = std::min(length, samples_.size() - filled_);
      std::memcpy(samples_.data() + filled_, data, piece);
      filled_ += piece;
      data += piece;
      length -= piece;
      if (filled_ == samples_.size()) {
        ink_.PackRow(samples_.data(), row_.data(), width_);
        try {
          sink_(row_.data());
        } catch (...) {
          failure_ = std::current_exception();
          throw StopDecoding();
        }
        ++rows_;
        filled_ = 0;
      }
    }
  }
  void finish() override {}
  uint32_t rows() const { return rows_; }
  const std::exception_ptr &failure() const { return failure_; }

private:
  const PdfSampleInk &ink_;
  uint32_t width_;
  uint32_t height_;
  const PdfImageRows::RowSink &sink_;
  std::vector<uint8_t> samples_;
  std::size_t filled_ = 0;
  std::vector<uint8_t> row_;
  uint32_t rows_ = 0;
  std::exception_ptr failure_;
};

} // namespace

PdfImageRows::PdfImageRows(QPDFObjectHandle image, uint64_t max_pixels, std::string subject)
    : image_(std::move(image)), subject_(std::move(subject)) {
  QPDFObjectHandle dict = image_.getDict();
  std::vector<QPDFObjectHandle> filters = FilterEntries(dict.getKey("/Filter"));
  std::vector<QPDFObjectHandle> parameters = FilterEntries(dict.getKey("/DecodeParms"));
  for (std::size_t i = 0; i < filters.size(); ++i) {
    std::string filter = NameOrEmpty(filters[i]);
    if (filter == "/JBIG2Decode")
      Fail("the page's image is JBIG2 coded (not supported)");
    if (filter == "/JPXDecode")
      Fail("the page's image is JPEG 2000 coded (not supported)");
    if (filter == "/DCTDecode") {
      if (filters.size() != 1)
        Fail("the page's JPEG image lies behind other filters (not supported)");
      jpeg_ = true;
    }
    if (filter == "/CCITTFaxDecode") {
      if (filters.size() != 1)
        Fail("the page's fax image lies behind other filters (not supported)");
      group4_ = true;
      ReadGroup4Parameters(parameters.empty() ? QPDFObjectHandle::newNull() : parameters[0]);
    }
  }
  unsigned int width = 0, height = 0;
  if (!dict.getKey("/Width").getValueAsUInt(width) ||
      !dict.getKey("/Height").getValueAsUInt(height) || width == 0 || height == 0)
    Fail("the page's image has no size");
  CheckInputPageSize("PDF", width, height, max_pixels, subject_);
  width_ = width;
  height_ = height;
  ink_ = std::make_unique<PdfSampleInk>(dict, subject_);
  // The predictors' rows are to be the image's own.
  const uint64_t image_row_bytes = ink_->SampleRowBytes(width_);
  for (const PredictorRows &rows : PredictorsOf(image_, subject_, "the page's image"))
    if (rows.bytes != image_row_bytes)
      Fail("the page's image predictor has rows of " + std::to_string(rows.bytes) + " bytes" +
           rows.parameters + ", not the " + std::to_string(image_row_bytes) +
           " bytes of the image's rows");
  if (group4_) {
    if (ink_->components() != 1 || ink_->bits() != 1)
      Fail("the page's fax image has " + std::to_string(ink_->components()) + " component(s) of " +
           std::to_string(ink_->bits()) + " bit(s) (1 of 1 is read)");
    // The decoder gives 1 for black runs; BlackIs1 says which sample value
    // they stand for in the image.
    uint32_t black_sample = black_is_1_ ? 1 : 0;
    coded_as_cals_ = ink_->IsInk(black_sample) && !ink_->IsInk(1 - black_sample);
  }
}

// Group 4 as the decoder reads it: K < 0, rows not aligned to bytes, no
// end-of-line codes, as many columns as the image is wide.
void PdfImageRows::ReadGroup4Parameters(QPDFObjectHandle parameters) {
  auto number = [&parameters](const char *key, int fallback) {
    int value = fallback;
    if (parameters.isDictionary())
      parameters.getKey(key).getValueAsInt(value);
    return value;
  };
  auto flag = [&parameters](const char *key) {
    bool value = false;
    return parameters.isDictionary() && parameters.getKey(key).getValueAsBool(value) && value;
  };
  if (number("/K", 0) >= 0)
    Fail("the page's fax image is Group 3 coded (only Group 4 is read)");
  if (flag("/EncodedByteAlign") || flag("/EndOfLine"))
    Fail("the page's Group 4 image has rows aligned to bytes or end-of-line codes "
         "(not supported)");
  black_is_1_ = flag("/BlackIs1");
  unsigned int width = 0;
  image_.getDict().getKey("/Width").getValueAsUInt(width);
  int columns = number("/Columns", 1728);
  if (columns < 0 || static_cast<unsigned int>(columns) != width)
    Fail("the page's Group 4 image has " + std::to_string(columns) + " columns, not its width of " +
         std::to_string(width));
  unsigned int height = 0;
  image_.getDict().getKey("/Height").getValueAsUInt(height);
  int rows = number("/Rows", 0);
  if (rows != 0 && (rows < 0 || static_cast<unsigned int>(rows) != height))
    Fail("the page's Group 4 image has " + std::to_string(rows) + " rows, not its height of " +
         std::to_string(height));
}

void PdfImageRows::Fail(const std::string &problem) const { throw ToolError(subject_, problem); }

void PdfImageRows::ReadRows(const RowSink &sink) {
  if (group4_)
    ReadGroup4Rows(sink);
  else if (jpeg_)
    ReadJpegRows(sink);
  else
    ReadDecodedRows(sink);
}

const Buffer &PdfImageRows::Coded() {
  if (coded_ == nullptr) {
    try {
      coded_ = image_.getRawStreamData();
    } catch (...) {
      ThrowAsPdfError(subject_);
    }
  }
  return *coded_;
}

// The decoder of the image's Group 4 data, read from the bytes as the
// file holds them.
G4Decoder PdfImageRows::Group4Decoder() {
  const Buffer &coded = Coded();
  CodedInput input{[&coded, offset = std::size_t(0)](uint8_t *bytes, std::size_t size) mutable {
    std::size_t piece = std::min(size, coded.getSize() - offset);
    std::memcpy(bytes, coded.getBuffer() + offset, piece);
    offset += piece;
    return piece;
  }};
  return G4Decoder(std::move(input), width_, height_, subject_);
}

void PdfImageRows::ReadGroup4Rows(const RowSink &sink) {
  G4Decoder decoder = Group4Decoder();
  uint32_t black_sample = black_is_1_ ? 1 : 0;
  bool black_runs_ink = ink_->IsInk(black_sample);
  bool white_runs_ink = ink_->IsInk(1 - black_sample);
  std::vector<uint8_t> row(RowBytes(width_));
  for (uint32_t y = 0; y < height_; ++y) {
    decoder.ReadRow(row.data());
    if (!black_runs_ink || white_runs_ink) {
      for (uint8_t &byte : row)
        byte = static_cast<uint8_t>((black_runs_ink ? byte : 0) | (white_runs_ink ? ~byte : 0));
      ClearPadding(row.data(), width_);
    }
    sink(row.data());
  }
}

// The rows are only verified: no pixels are made of them.
const Buffer &PdfImageRows::CheckedCodedBytes() {
  G4Decoder decoder = Group4Decoder();
  for (uint32_t y = 0; y < height_; ++y)
    decoder.SkipRow();
  return Coded();
}

// JPEG data is held to the image's own size and components, and a
// progressive image to the budget of what its decoder holds, before the
// decoder is given it.
void PdfImageRows::CheckJpegFrame() {
  const Buffer &coded = Coded();
  JpegFrame frame;
  if (!ReadJpegFrame(coded.getBuffer(), coded.getSize(), frame))
    Fail("the page's JPEG image data is damaged (no frame header)");
  if (frame.width != width_ || frame.height != height_ || frame.components != ink_->components())
    Fail("the page's JPEG image data is " + std::to_string(frame.width) + " x " +
         std::to_string(frame.height) + " pixels of " + std::to_string(frame.components) +
         " component(s), not the image's " + std::to_string(width_) + " x " +
         std::to_string(height_) + " of " + std::to_string(ink_->components()));
  if (ink_->bits() != 8)
    Fail("the page's JPEG image has " + std::to_string(ink_->bits()) +
         " bits a sample (JPEG data has 8)");
  uint64_t coefficients = uint64_t{width_} * height_ * static_cast<uint64_t>(frame.components) * 2;
  if (frame.progressive && coefficients > kMaxJpegBytes)
    Fail("the page's progressive JPEG image would take " + std::to_string(coefficients >> 20) +
         " MiB to decode (at most " + std::to_string(kMaxJpegBytes >> 20) + " MiB)");
}

// JPEG data is decoded here rather than by libqpdf, whose decoder lets
// libjpeg warn on standard error of corrupt data and invent the rows it
// lacks: the first such warning stops the page, after the rows that came
// whole.
void PdfImageRows::ReadJpegRows(const RowSink &sink) {
  CheckJpegFrame();
  const Buffer &coded = Coded();
  JpegDecoder decoder(coded.getBuffer(), coded.getSize(), static_cast<long>(kMaxJpegBytes));
  uint32_t rows = 0;
  auto damaged = [&]() {
    Fail(Detailed("the page's image data is damaged or cut short after row " +
                      std::to_string(rows) + " of " + std::to_string(height_),
                  decoder.problem()));
  };
  if (!decoder.Start()) {
    if (decoder.over_budget())
      Fail("the page's JPEG image would take more than " + std::to_string(kMaxJpegBytes >> 20) +
           " MiB to decode");
    damaged();
  }
  // The frame header read first and libjpeg's reading of it agree, or the
  // rows below would not be the size they are given.
  if (decoder.width() != width_ || decoder.height() != height_ ||
      decoder.components() != ink_->components())
    Fail("the page's JPEG image data is damaged (its frame header reads two ways)");
  std::vector<uint8_t> samples(static_cast<std::size_t>(ink_->SampleRowBytes(width_)));
  std::vector<uint8_t> row(RowBytes(width_));
  for (; rows < height_; ++rows) {
    if (!decoder.ReadRow(samples.data()))
      damaged();
    ink_->PackRow(samples.data(), row.data(), width_);
    sink(row.data());
  }
}

void PdfImageRows::ReadDecodedRows(const RowSink &sink) {
  QPDFObjectHandle filters = image_.getDict().getKey("/Filter");
  bool decodable = false;
  try {
    image_.pipeStreamData(nullptr, &decodable, 0, qpdf_dl_all, true);
  } catch (...) {
    ThrowAsPdfError(subject_);
  }
  if (!decodable && !FilterEntries(filters).empty())
    Fail("the page's image is coded with " + filters.unparse() + ", which cannot be decoded");

  RowPipeline rows(*ink_, width_, height_, sink);
  QPDF *pdf = image_.getOwningQPDF();
  if (pdf != nullptr)
    pdf->getWarnings();
  // Success or not, what counts is whether every row came: libqpdf stops
  // with a failure when the decoding is stopped after the last row.
  try {
    image_.pipeStreamData(&rows, nullptr, 0, qpdf_dl_all, true);
  } catch (const StopDecoding &) {
    // Data held in memory (an inline image's) lets the stop through.
  } catch (...) {
    ThrowAsPdfError(subject_);
  }
  if (rows.failure())
    std::rethrow_exception(rows.failure());
  if (rows.rows() == height_)
    return; // whatever came after the last row, or whether it came
  std::string warning = pdf != nullptr ? TakeFirstPdfWarning(*pdf) : std::string();
  Fail(Detailed("the page's image data is damaged or cut short after row " +
                    std::to_string(rows.rows()) + " of " + std::to_string(height_),
                warning));
}

} // namespace calstool
