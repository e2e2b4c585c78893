// Failures told to the person running the tool: which file, what went
// wrong in words, and the driver's code by name and number when the
// driver gave one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace calstool {

// what() is the line for standard error, without the program's name:
// "in.cal: not a CALS file (ERR_BAD_FILE, -4453)".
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

// A command line that cannot be carried out as written.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The symbolic name of a driver or tag-library code ("ERR_BAD_FILE"), or
// null for a code that neither defines.
const char *CodeName(int32_t code);

// The words for a code when the caller has none better ("no such file").
std::string CodeWords(int32_t code);

// "not a CALS file (ERR_BAD_FILE, -4453)"; the problem alone for code 0.
std::string WithCode(const std::string &problem, int32_t code);

} // namespace calstool
