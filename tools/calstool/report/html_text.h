// Text from files put into a web page: a file name or a reason may hold
// anything a stranger chose, markup included.
#pragma once

#include <string>

namespace calstool {

// text made printable (text/printable.h: control characters and bytes that
// are not UTF-8 as \xNN) and then escaped, so that it shows as the same
// characters in an HTML element or a quoted attribute and is never read as
// markup.
std::string HtmlText(const std::string &text);

} // namespace calstool
