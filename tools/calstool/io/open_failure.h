// Words for a failed open of an input, which the driver reports with one
// code for several causes: for a local file the file system tells which.
#pragma once

#include <cstdint>
#include <string>

namespace calstool {

// "no such file", "is a directory", or the code's own words.
std::string OpenFailureWords(const std::string &name, int32_t code);

} // namespace calstool
