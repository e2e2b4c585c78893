#include "modules/module_failure.h"

#include "driver/tool_error.h"

#include <exception>
#include <new>

namespace calstool {

void ReportCurrentException(const CalstoolFailure *failure) noexcept {
  // Copying the texts may itself run out of memory: then the failure is
  // told as that.
  try {
    throw;
  } catch (const ToolError &error) {
    failure->report(failure->context, CALSTOOL_FAILURE_TOOL, error.subject().c_str(),
                    error.problem().c_str(), error.code());
  } catch (const std::bad_alloc &) {
    failure->report(failure->context, CALSTOOL_FAILURE_OUT_OF_MEMORY, "", "", 0);
  } catch (const std::exception &error) {
    failure->report(failure->context, CALSTOOL_FAILURE_OTHER, "", error.what(), 0);
  } catch (...) {
    failure->report(failure->context, CALSTOOL_FAILURE_OTHER, "", "an unknown failure", 0);
  }
}

FailureCatcher::FailureCatcher() : failure_{this, &FailureCatcher::Note} {}

void FailureCatcher::Note(void *context, int32_t kind, const char *subject, const char *problem,
                          int32_t code) {
  auto &self = *static_cast<FailureCatcher *>(context);
  self.kind_ = kind;
  // A report comes from inside the module's catch: what cannot be copied
  // is left out rather than thrown through it.
  try {
    self.subject_ = subject;
    self.problem_ = problem;
  } catch (...) {
    self.kind_ = CALSTOOL_FAILURE_OUT_OF_MEMORY;
  }
  self.code_ = code;
}

void FailureCatcher::ThrowIfFailed(int32_t result, const std::string &label) const {
  if (result >= 0)
    return;
  switch (kind_) {
  case CALSTOOL_FAILURE_TOOL: throw ToolError(subject_, problem_, code_);
  case CALSTOOL_FAILURE_OUT_OF_MEMORY: throw std::bad_alloc();
  case CALSTOOL_FAILURE_OTHER: throw ToolError(label, problem_);
  default: throw ToolError(label, "failed without saying why");
  }
}

} // namespace calstool
