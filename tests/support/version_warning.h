// The warning that the driver shows for an outdated tag library, written
// out from its English texts.
#pragma once

#include <string>

namespace test_support {

constexpr char kFormatDisplayName[] = "CALS Files (*.CAL)";
constexpr char kWarningCaption[] = "Can't load file driver";

inline std::string EnglishVersionWarning(const std::string &phrase,
                                         const std::string &format_name = kFormatDisplayName) {
  return "Couldn't load file driver for " + format_name +
         " files.\n"
         "It requires a VODUZED library of version 51.180 or newer.\n"
         "The loaded version of VODUZED " +
         phrase +
         ".\n"
         "You may receive this warning for other file drivers also.";
}

} // namespace test_support
