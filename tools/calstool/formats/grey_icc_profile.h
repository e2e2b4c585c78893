// The grey output profile that a PDF/A file's OutputIntent names: made by
// LittleCMS when it is asked for, so that no profile file ships with the
// tool.
#pragma once

#include <string>
#include <vector>

namespace calstool {

// An ICC profile of version 2.1 for a grey display (D50 white, gamma 2.2),
// which PDF/A-1 takes as a DestOutputProfile. Throws ToolError about
// subject when LittleCMS fails, with its message.
std::vector<unsigned char> GreyIccProfile(const std::string &subject);

} // namespace calstool
