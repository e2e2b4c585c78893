// What --version prints.
#pragma once

#include <string>

namespace calstool {

// One line per part: calstool's version, the loaded driver's, then one line
// for each codec library calstool is linked with, as the library reports
// its own version at run time. Throws ToolError when the driver cannot be
// loaded.
std::string VersionText();

} // namespace calstool
