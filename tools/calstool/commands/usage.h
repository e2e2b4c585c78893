// The help texts.
#pragma once

#include <string>

namespace calstool {

// The help for a command ("info", "convert", "check"), the table of finding
// codes for "findings", or the general help for "".
std::string HelpText(const std::string &topic);

// The line that points from a usage error to the help.
constexpr const char kSeeHelp[] = "see 'calstool --help'";

} // namespace calstool
