#include "formats/coded_tiff_writer.h"

#include "formats/tiff_file.h"
#include "driver/tool_error.h"

namespace calstool {

CodedTiffWriter::CodedTiffWriter(ByteOutput &output, const PageAttributes &attributes,
                                 std::string subject)
    : output_(output), subject_(std::move(subject)) {
  tiff_ = TIFFClientOpenExt(subject_.c_str(), "w", this, &ReadProc, &WriteProc, &SeekProc,
                            &CloseProc, &SizeProc, &MapProc, &UnmapProc, messages_.options());
  if (tiff_ == nullptr)
    Fail("cannot create it");
  float resolution = static_cast<float>(attributes.resolution.numerator) /
                     static_cast<float>(attributes.resolution.denominator);
  bool ok = TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, attributes.width) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, attributes.height) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, attributes.height) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_ORIENTATION,
                         TiffOrientationOfLayout(attributes.layout)) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, resolution) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, resolution) == 1 &&
            TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1;
  if (!ok) {
    TIFFClose(tiff_); // no destructor runs after a constructor throws
    tiff_ = nullptr;
    Fail("cannot set the TIFF attributes");
  }
}

CodedTiffWriter::~CodedTiffWriter() {
  if (tiff_ != nullptr)
    TIFFClose(tiff_);
}

void CodedTiffWriter::Fail(const std::string &problem) {
  if (write_failure_)
    std::rethrow_exception(write_failure_);
  throw ToolError(subject_, Detailed(problem, messages_.first()));
}

void CodedTiffWriter::Write(const uint8_t *bytes, std::size_t size) {
  if (size == 0)
    return;
  chunk_.assign(bytes, bytes + size);
  if (TIFFWriteRawStrip(tiff_, 0, chunk_.data(), static_cast<tmsize_t>(size)) !=
      static_cast<tmsize_t>(size))
    Fail("writing the TIFF failed");
}

void CodedTiffWriter::Finish() {
  if (TIFFWriteDirectory(tiff_) != 1)
    Fail("writing the TIFF directory failed");
  TIFF *tiff = tiff_;
  tiff_ = nullptr;
  TIFFClose(tiff);
  if (write_failure_)
    std::rethrow_exception(write_failure_);
}

// Nothing is read back from a file being written.
tmsize_t CodedTiffWriter::ReadProc(thandle_t, void *, tmsize_t) { return -1; }

tmsize_t CodedTiffWriter::WriteProc(thandle_t self, void *buffer, tmsize_t size) {
  auto writer = static_cast<CodedTiffWriter *>(self);
  try {
    writer->output_.Write(buffer, static_cast<std::size_t>(size));
    return size;
  } catch (...) {
    writer->write_failure_ = std::current_exception();
    return -1;
  }
}

toff_t CodedTiffWriter::SeekProc(thandle_t self, toff_t offset, int whence) {
  auto writer = static_cast<CodedTiffWriter *>(self);
  try {
    int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
    return writer->output_.Seek(static_cast<int64_t>(offset), origin);
  } catch (...) {
    writer->write_failure_ = std::current_exception();
    return static_cast<toff_t>(-1);
  }
}

// The output belongs to its target, which closes it.
int CodedTiffWriter::CloseProc(thandle_t) { return 0; }

toff_t CodedTiffWriter::SizeProc(thandle_t self) {
  return static_cast<CodedTiffWriter *>(self)->output_.Size();
}

int CodedTiffWriter::MapProc(thandle_t, void **, toff_t *) { return 0; }

void CodedTiffWriter::UnmapProc(thandle_t, void *, toff_t) {}

} // namespace calstool
