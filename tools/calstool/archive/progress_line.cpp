/*
 * Times a run from the moment the object is made and turns running totals into rates and an
 * estimate of the time left, drawn over itself with a carriage return. Update takes totals since
 * the start, not increments. The width of the last drawing is shared by Update, which blanks the
 * rest of a longer line, and Clear, which wipes the line and does nothing when none is drawn.
 */
#include "archive/progress_line.h"

#include <algorithm>
#include <cmath>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace calstool {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

} // namespace

bool ProgressWanted(std::FILE *err, bool quiet) {
  if (quiet)
    return false;
#ifdef _WIN32
  return _isatty(_fileno(err)) != 0;
#else
  return ::isatty(::fileno(err)) != 0;
#endif
}

std::string ClockTime(double seconds) {
  // Negative times count as 0 and the rest are rounded to the nearest second: 59.6 gives "1:00"
  // and 3725.4 gives "1:02:05".
  auto whole = static_cast<uint64_t>(std::llround(std::max(seconds, 0.0)));
  uint64_t hours = whole / 3600;
  uint64_t minutes = whole / 60 % 60;
  char text[64];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(whole % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(whole % 60));
  return text;
}

ProgressLine::ProgressLine(std::FILE *err, bool shown, uint64_t total_files)
    : err_(err), shown_(shown), total_(total_files), start_(std::chrono::steady_clock::now()),
      drawn_at_(start_) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Update(uint64_t files_done, uint64_t coded_bytes) {
  if (!shown_)
    return;
  auto now = std::chrono::steady_clock::now();
  // drawn_at_ begins as the start time, so a run that ends within the first interval draws
  // nothing.
  if (now - drawn_at_ < kRedrawInterval)
    return;
  drawn_at_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  double files_per_second = seconds > 0 ? static_cast<double>(files_done) / seconds : 0;
  double megabytes_per_second = seconds > 0 ? static_cast<double>(coded_bytes) / 1e6 / seconds : 0;
  // With 250 of 1000 files done in 50 seconds the rate is 5 files/s, and the other 750 give "2:30
  // left". The min keeps the unsigned subtraction from wrapping if more files are done than the
  // total.
  std::string left = files_per_second > 0
                         ? ClockTime(static_cast<double>(total_ - std::min(files_done, total_)) /
                                     files_per_second) +
                               " left"
                         : std::string("time left unknown");
  char text[256];
  int width = std::snprintf(text, sizeof text, "%llu/%llu files, %.1f files/s, %.1f MB/s, %s",
                            static_cast<unsigned long long>(files_done),
                            static_cast<unsigned long long>(total_), files_per_second,
                            megabytes_per_second, left.c_str());
  if (width < 0)
    return;
  // snprintf returns the length the whole text would have had, so the width is cut to what the
  // buffer holds.
  std::size_t drawn = std::min(static_cast<std::size_t>(width), sizeof text - 1);
  // Spaces over what a longer line before left.
  std::size_t pad = drawn_width_ > drawn ? drawn_width_ - drawn : 0;
  // After a line of 60 characters, one of 52 is followed by 8 spaces; the text is then written
  // once more so that the cursor rests at its end.
  std::fprintf(err_, "\r%s%*s", text, static_cast<int>(pad), "");
  if (pad > 0)
    std::fprintf(err_, "\r%s", text);
  std::fflush(err_);
  drawn_width_ = drawn;
}

void ProgressLine::Clear() {
  if (drawn_width_ == 0)
    return;
  std::fprintf(err_, "\r%*s\r", static_cast<int>(drawn_width_), "");
  std::fflush(err_);
  drawn_width_ = 0;
}

} // namespace calstool
