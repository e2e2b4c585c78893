// Writes Group 4 TIFF files, one page (directory) after another, each page
// one strip that holds the CALS page's coded bytes as they are: the page's
// attributes in its directory, the bytes appended to its strip as they
// come. A file of several pages marks each as a page of the document and
// numbers it.
#pragma once

#include "io/byte_output.h"
#include "cals/page_attributes.h"
#include "codec/tiff_messages.h"

#include <cstdint>
#include <exception>
#include <string>
#include <tiffio.h>
#include <vector>

namespace calstool {

class CodedTiffWriter {
public:
  // A file of page_count pages. Errors are told about subject.
  CodedTiffWriter(ByteOutput &output, int page_count, std::string subject);
  ~CodedTiffWriter();
  CodedTiffWriter(const CodedTiffWriter &) = delete;
  CodedTiffWriter &operator=(const CodedTiffWriter &) = delete;

  // Starts the next page, with description (text, may be empty) as its
  // ImageDescription.
  void BeginPage(const PageAttributes &attributes, const std::string &description);
  void Write(const uint8_t *bytes, std::size_t size);
  // Writes the page's directory.
  void EndPage();
  // Lets go of the output once every page has ended.
  void Finish();

private:
  static tmsize_t ReadProc(thandle_t self, void *buffer, tmsize_t size);
  static tmsize_t WriteProc(thandle_t self, void *buffer, tmsize_t size);
  static toff_t SeekProc(thandle_t self, toff_t offset, int whence);
  static int CloseProc(thandle_t);
  static toff_t SizeProc(thandle_t self);
  static int MapProc(thandle_t, void **, toff_t *);
  static void UnmapProc(thandle_t, void *, toff_t);

  [[noreturn]] void Fail(const std::string &problem);

  ByteOutput &output_;
  int page_count_;
  int pages_begun_ = 0;
  std::string subject_;
  TiffMessages messages_;
  std::exception_ptr write_failure_;
  TIFF *tiff_ = nullptr;
  std::vector<uint8_t> chunk_; // libtiff takes the bytes through a writable pointer
};

} // namespace calstool
