#include "codec/tiff_messages.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace calstool {

namespace {

// Largest single allocation libtiff may make for one file: a damaged
// header cannot make it reserve more.
constexpr tmsize_t kMaxSingleAllocation = 512 * 1024 * 1024;

void Keep(char (&slot)[512], const char *module, const char *format, va_list args) {
  if (slot[0] != 0)
    return;
  int used = 0;
  if (module != nullptr && *module != 0)
    used = std::snprintf(slot, sizeof slot, "%s: ", module);
  if (used < 0 || static_cast<std::size_t>(used) >= sizeof slot)
    used = 0;
  std::vsnprintf(slot + used, sizeof slot - static_cast<std::size_t>(used), format, args);
  if (slot[0] == 0)
    std::snprintf(slot, sizeof slot, "libtiff reported a failure");
}

} // namespace

// Besides the handlers of each handle, libtiff's process-wide handlers are
// emptied, the first time: a few of its messages (its rational number
// conversion's among them) go straight to those, which print.
TiffMessages::TiffMessages() : options_(TIFFOpenOptionsAlloc()) {
  static const bool process_handlers_emptied =
      (TIFFSetErrorHandler(nullptr), TIFFSetWarningHandler(nullptr), true);
  (void)process_handlers_emptied;
  if (options_ == nullptr)
    throw std::bad_alloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options_, kMaxSingleAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options_, &TiffMessages::OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options_, &TiffMessages::OnWarning, this);
}

TiffMessages::~TiffMessages() { TIFFOpenOptionsFree(options_); }

void TiffMessages::Clear() {
  error_[0] = 0;
  warning_[0] = 0;
}

// Returning 1 keeps libtiff's process-wide handlers, which print, silent.
int TiffMessages::OnError(TIFF *, void *self, const char *module, const char *format,
                          va_list args) {
  Keep(static_cast<TiffMessages *>(self)->error_, module, format, args);
  return 1;
}

int TiffMessages::OnWarning(TIFF *, void *self, const char *module, const char *format,
                            va_list args) {
  Keep(static_cast<TiffMessages *>(self)->warning_, module, format, args);
  return 1;
}

} // namespace calstool
