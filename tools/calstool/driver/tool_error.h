// Failures told to the person running the tool: which file, what went
// wrong in words, and the driver's code by name and number when the
// driver gave one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace calstool {

// what() is the line for standard error, without the program's name:
// "in.cal: not a CALS file (ERR_BAD_FILE, -4453)", with control characters
// and bytes that are not UTF-8 written as \xNN (a name may hold them).
class ToolError : public std::runtime_error {
public:
  // code is the driver's (or the tag library's) negative code, or 0.
  ToolError(std::string subject, std::string problem, int32_t code = 0);

  const std::string &subject() const { return subject_; }
  const std::string &problem() const { return problem_; }
  int32_t code() const { return code_; }

private:
  std::string subject_;
  std::string problem_;
  int32_t code_;
};

// A command line that cannot be carried out as written; what() is made
// printable as ToolError's is.
class UsageError : public std::runtime_error {
public:
  explicit UsageError(const std::string &line);
};

// The symbolic name of a driver or tag-library code ("ERR_BAD_FILE"), or
// null for a code that neither defines.
const char *CodeName(int32_t code);

// "not a CALS file (ERR_BAD_FILE, -4453)"; the problem alone for code 0.
std::string WithCode(const std::string &problem, int32_t code);

// The problem followed by ": " and the code's words ("writing failed: the
// disk is full"), or the problem alone when the words would only say it
// again (ERR_WRITE after "writing failed", ERR_CREATE after "cannot create
// it") or the code has none.
std::string Explained(const std::string &problem, int32_t code);

// The system's words for an errno value, in lower case ("no space left on
// device"); safe on many threads at once, as strerror's buffer is not
// everywhere.
std::string ErrnoWords(int error);

// Words for a Win32 last-error code as our own calls of the system (or the
// platform layer under them) leave it: "the disk is full". An errno that
// the layer carries under APPLICATION_ERROR_MASK gets the system's words
// for it; a code known to neither is "system error N".
std::string SystemErrorWords(uint32_t error);

// "problem (detail)", or the problem alone when there is no detail.
std::string Detailed(const std::string &problem, const std::string &detail);

} // namespace calstool
