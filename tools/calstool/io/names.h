// What a name on the command line is: its format, told by its ending, and
// whether it is a local file (which the tool writes through a temporary
// name) or something the driver reaches otherwise (a URL, a routed name).
#pragma once

#include <string>

namespace calstool {

enum class FileKind { Cals, Tiff, Png, Pbm, Unknown };

// The format of a name by its ending, ignoring case; a URL's query and
// fragment do not count: ".cal", ".cals", ".ct1" CALS; ".tif", ".tiff";
// ".png"; ".pbm".
FileKind KindOfName(const std::string &name);

// "CALS", "TIFF", "PNG", "PBM".
const char *KindLabel(FileKind kind);

// The ending as written (".xyz"), or "" when the name has none.
std::string EndingOf(const std::string &name);

// True for a local path or a file:// name; false for a name with another
// scheme or prefix ("http:", "mem:", ...). A single letter before the colon
// is a drive, not a scheme.
bool IsLocalName(const std::string &name);

// True for an http:, https: or ftp: URL, in any case.
bool IsUrl(const std::string &name);

// The local path of a local name: a file:// name without its prefix.
std::string LocalPath(const std::string &name);

} // namespace calstool
