// Writes a one-strip Group 4 TIFF whose strip holds a CALS page's coded
// bytes as they are: the page's attributes in its directory, the bytes
// appended to its strip as they come.
#pragma once

#include "io/byte_output.h"
#include "cals/page_attributes.h"
#include "formats/tiff_messages.h"

#include <cstdint>
#include <exception>
#include <string>
#include <tiffio.h>
#include <vector>

namespace calstool {

class CodedTiffWriter {
public:
  // Errors are told about subject.
  CodedTiffWriter(ByteOutput &output, const PageAttributes &attributes, std::string subject);
  ~CodedTiffWriter();
  CodedTiffWriter(const CodedTiffWriter &) = delete;
  CodedTiffWriter &operator=(const CodedTiffWriter &) = delete;

  void Write(const uint8_t *bytes, std::size_t size);
  // Writes the directory and lets go of the output.
  void Finish();

private:
  static tmsize_t ReadProc(thandle_t, void *, tmsize_t);
  static tmsize_t WriteProc(thandle_t self, void *buffer, tmsize_t size);
  static toff_t SeekProc(thandle_t self, toff_t offset, int whence);
  static int CloseProc(thandle_t);
  static toff_t SizeProc(thandle_t self);
  static int MapProc(thandle_t, void **, toff_t *);
  static void UnmapProc(thandle_t, void *, toff_t);

  [[noreturn]] void Fail(const std::string &problem);

  ByteOutput &output_;
  std::string subject_;
  TiffMessages messages_;
  std::exception_ptr write_failure_;
  TIFF *tiff_ = nullptr;
  std::vector<uint8_t> chunk_; // libtiff takes the bytes through a writable pointer
};

} // namespace calstool
