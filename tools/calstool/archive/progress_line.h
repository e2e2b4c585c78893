// The one line that shows how a long run gets on, on standard error when
// it is a terminal: files done of the total, files and megabytes of coded
// data a second, the time left. Redrawn at most four times a second, in
// place; cleared before any other line is printed, and at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace calstool {

class ProgressLine {
public:
  // Shown only when shown is true: see ProgressWanted.
  ProgressLine(std::FILE *err, bool shown, uint64_t total_files);
  ~ProgressLine();
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  // Redraws the line with these figures unless it was drawn less than a
  // quarter of a second ago.
  void Update(uint64_t files_done, uint64_t coded_bytes);
  // Takes the line off the terminal; the next Update draws it again.
  void Clear();

private:
  std::FILE *err_;
  bool shown_;
  uint64_t total_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_at_;
  std::size_t drawn_width_ = 0; // of the line on the terminal, 0 when none
};

// True when standard error (err) is a terminal and the run is not quiet.
bool ProgressWanted(std::FILE *err, bool quiet);

// "1:02:03" or "2:03": whole seconds as hours, minutes and seconds.
std::string ClockTime(double seconds);

} // namespace calstool
