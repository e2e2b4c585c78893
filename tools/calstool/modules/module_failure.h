// What crosses the boundary of a module of calstool's own in place of an
// exception: the module catches every failure of a call and hands it to
// the caller's report function, which the caller turns back into the
// exception it stands for once the call has returned.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

extern "C" {

enum CalstoolFailureKind : int32_t {
  CALSTOOL_FAILURE_TOOL = 1,          // a ToolError: subject, problem and code
  CALSTOOL_FAILURE_OUT_OF_MEMORY = 2, // std::bad_alloc
  CALSTOOL_FAILURE_OTHER = 3,         // any other exception: its text as the problem
};

struct CalstoolFailure {
  void *context;
  void (*report)(void *context, int32_t kind, const char *subject, const char *problem,
                 int32_t code);
};

} // extern "C"

namespace calstool {

// In the caller: a CalstoolFailure to hand to one call, and what it was
// told.
class FailureCatcher {
public:
  FailureCatcher();
  FailureCatcher(const FailureCatcher &) = delete; // failure() points at this one
  FailureCatcher &operator=(const FailureCatcher &) = delete;
  const CalstoolFailure *failure() const { return &failure_; }
  // After a call that returned result: throws what the module reported
  // when result is negative (a ToolError about label when it reported
  // nothing).
  void ThrowIfFailed(int32_t result, const std::string &label) const;

private:
  static void Note(void *context, int32_t kind, const char *subject, const char *problem,
                   int32_t code);

  CalstoolFailure failure_;
  int32_t kind_ = 0;
  std::string subject_;
  std::string problem_;
  int32_t code_ = 0;
};

// In a module: reports the exception being handled through failure; called
// only inside a catch.
void ReportCurrentException(const CalstoolFailure *failure) noexcept;

// In a module: runs body, and reports what it throws through failure.
// Returns 0 when body returned, -1 when it failed. Nothing escapes.
template <typename Body> int32_t Reported(const CalstoolFailure *failure, Body &&body) noexcept {
  try {
    std::forward<Body>(body)();
    return 0;
  } catch (...) {
    ReportCurrentException(failure);
    return -1;
  }
}

} // namespace calstool
