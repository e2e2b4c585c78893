/*
 * Passes coded Group 4 bytes through libtiff unchanged, while libtiff lays out the file around
 * them. For each page BeginPage sets the tags, Write adds raw bytes to the strip and EndPage
 * writes the directory; Finish closes the handle after the last page. libtiff reaches the
 * ByteOutput through the static callbacks, which get the writer as their handle. An exception must
 * not pass through libtiff's C code, so the read, write and seek callbacks keep it in
 * write_failure_, and Fail or Finish throws it again.
 */
#include "formats/coded_tiff_writer.h"

#include "formats/tiff_file.h"
#include "driver/tool_error.h"

#include <algorithm>

namespace calstool {

CodedTiffWriter::CodedTiffWriter(ByteOutput &output, int page_count, std::string subject)
    : output_(output), page_count_(page_count), subject_(std::move(subject)) {
  // The callbacks get this pointer back, so the writer has to stay where it is while tiff_ is
  // open.
  tiff_ = TIFFClientOpenExt(subject_.c_str(), "w", this, &ReadProc, &WriteProc, &SeekProc,
                            &CloseProc, &SizeProc, &MapProc, &UnmapProc, messages_.options());
  if (tiff_ == nullptr)
    Fail("cannot create it");
}

CodedTiffWriter::~CodedTiffWriter() {
  // Null once Finish has run; a writer given up earlier is closed here, and a failure kept during
  // that close is not thrown.
  if (tiff_ != nullptr)
    TIFFClose(tiff_);
}

void CodedTiffWriter::Fail(const std::string &problem) {
  // The output's own exception is the cause of libtiff's complaint, so it goes before libtiff's
  // message.
  if (write_failure_)
    std::rethrow_exception(write_failure_);
  throw ToolError(subject_, Detailed(problem, messages_.first()));
}

// A single page is written as it always was, without the page tags; each
// page of several is a page of the document and says which of how many
// (PageNumber holds 16 bits: past 65535 pages it says the last it can).
void CodedTiffWriter::BeginPage(const PageAttributes &attributes,
                                const std::string &description) {
  // Numbers count from 0: the pages of a file of three carry 0, 1 and 2, each with the total 3.
  int number = pages_begun_++;
  float resolution = static_cast<float>(attributes.resolution.numerator) /
                     static_cast<float>(attributes.resolution.denominator);
  // ROWSPERSTRIP is the whole height, which makes the page a single strip, number 0, the one Write
  // fills.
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
  if (ok && !description.empty())
    ok = TIFFSetField(tiff_, TIFFTAG_IMAGEDESCRIPTION, description.c_str()) == 1;
  if (ok && page_count_ > 1)
    ok = TIFFSetField(tiff_, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) == 1 &&
         TIFFSetField(tiff_, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(std::min(number, 0xFFFF)),
                      static_cast<uint16_t>(std::min(page_count_, 0xFFFF))) == 1;
  if (!ok)
    Fail("cannot set the TIFF attributes");
}

void CodedTiffWriter::Write(const uint8_t *bytes, std::size_t size) {
  if (size == 0)
    return;
  chunk_.assign(bytes, bytes + size);
  // Repeated calls for strip 0 append to it, so a page may come in chunks of any size.
  if (TIFFWriteRawStrip(tiff_, 0, chunk_.data(), static_cast<tmsize_t>(size)) !=
      static_cast<tmsize_t>(size))
    Fail("writing the TIFF failed");
}

void CodedTiffWriter::EndPage() {
  // This also leaves libtiff with a fresh directory, which is why BeginPage sets every tag again
  // for each page.
  if (TIFFWriteDirectory(tiff_) != 1)
    Fail("writing the TIFF directory failed");
}

void CodedTiffWriter::Finish() {
  TIFF *tiff = tiff_;
  // Cleared before the close, so that the destructor does not close the handle a second time when
  // the failure below is thrown.
  tiff_ = nullptr;
  TIFFClose(tiff);
  // TIFFClose returns nothing, so an output failure during its last writes shows only here.
  if (write_failure_)
    std::rethrow_exception(write_failure_);
}

// libtiff reads back the directory before the one it adds, to link them.
// A failure reaches it as nothing read (see TiffReader::ReadProc) and is
// thrown once it has returned.
tmsize_t CodedTiffWriter::ReadProc(thandle_t self, void *buffer, tmsize_t size) {
  auto writer = static_cast<CodedTiffWriter *>(self);
  if (size <= 0 || writer->write_failure_)
    return 0;
  try {
    return static_cast<tmsize_t>(writer->output_.Read(buffer, static_cast<std::size_t>(size)));
  } catch (...) {
    writer->write_failure_ = std::current_exception();
    return 0;
  }
}

tmsize_t CodedTiffWriter::WriteProc(thandle_t self, void *buffer, tmsize_t size) {
  auto writer = static_cast<CodedTiffWriter *>(self);
  try {
    writer->output_.Write(buffer, static_cast<std::size_t>(size));
    return size;
  } catch (...) {
    writer->write_failure_ = std::current_exception();
    // Differs from any size asked for, so libtiff takes the write as failed.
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

// 0 says the file cannot be mapped, so libtiff reads through ReadProc.
int CodedTiffWriter::MapProc(thandle_t, void **, toff_t *) { return 0; }

void CodedTiffWriter::UnmapProc(thandle_t, void *, toff_t) {}

} // namespace calstool
