// libtiff tells its errors and warnings through handlers; these keep them
// for the file they concern instead of printing them, so that the tool says
// one line of its own.
#pragma once

#include <string>
#include <tiffio.h>

namespace calstool {

class TiffMessages {
public:
  TiffMessages();
  ~TiffMessages();
  TiffMessages(const TiffMessages &) = delete;
  TiffMessages &operator=(const TiffMessages &) = delete;

  // Open options that send the messages of one TIFF handle here.
  TIFFOpenOptions *options() const { return options_; }

  bool has_error() const { return error_[0] != 0; }
  bool has_warning() const { return warning_[0] != 0; }
  // The first error since the last Clear(), or else the first warning.
  std::string first() const { return has_error() ? error_ : warning_; }
  void Clear();

private:
  static int OnError(TIFF *, void *self, const char *module, const char *format, va_list args);
  static int OnWarning(TIFF *, void *self, const char *module, const char *format, va_list args);

  TIFFOpenOptions *options_;
  // Fixed arrays: the handlers run inside libtiff and must not throw.
  char error_[512] = {};
  char warning_[512] = {};
};

} // namespace calstool
