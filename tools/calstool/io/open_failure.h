// Words for a failed open of an input, which the driver reports with one
// code for several causes: for a local file the file system tells which,
// for a URL the WinINet layer where it keeps the reason.
#pragma once

#include <cstdint>
#include <string>

namespace calstool {

// "no such file", "is a directory", "timed out: ...", or the code's own
// words. For a URL, call it right after the failed open, on the thread
// that opened: the reason is taken from the layer and forgotten there.
std::string OpenFailureWords(const std::string &name, int32_t code);

} // namespace calstool
