// What a name on the command line is: its format, told by its ending, and
// whether it is a local file (which the tool writes through a temporary
// name) or something the driver reaches otherwise (a URL, a routed name).
// The tool asks the question the driver's stream functions ask: a name is
// routed when it begins with a prefix of the driver's prefix table, a URL
// when it begins with http:, https: or ftp: in any case, and a local file
// otherwise, whatever colons it holds ("keep:me.png", "C:\scans\a.cal").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace calstool {

enum class FileKind { Cals, Tiff, Png, Pbm, Pdf, Unknown };

// The format of a name by its ending, ignoring case; a URL's query and
// fragment do not count: ".cal", ".cals", ".ct1" CALS; ".tif", ".tiff";
// ".png"; ".pbm"; ".pdf".
FileKind KindOfName(const std::string &name);

// "CALS", "TIFF", "PNG", "PBM", "PDF".
const char *KindLabel(FileKind kind);

// The ending as written (".xyz"), or "" when the name has none.
std::string EndingOf(const std::string &name);

// True for a name that begins with a prefix of the driver's prefix table
// ("mem:"), compared with case as the driver compares.
bool IsRoutedName(const std::string &name);

// True for an http:, https: or ftp: URL, in any case.
bool IsUrl(const std::string &name);

// True for a name that is neither routed nor a URL: a path (with any
// colons in it) or a file:// name.
bool IsLocalName(const std::string &name);

// The path a local name stands for. A file:// name is read as a URL:
// "file:///p" and "file://localhost/p" name "/p", with %-escapes decoded
// ("a%20b" is "a b"); on Windows "file:///C:/p" names "C:/p", a drive
// after "file://" is taken as it is, and another host is a network share.
// Other names are paths as they are. Throws ToolError about name for a
// file:// name that names no local path (another host on POSIX, or a %00).
std::string LocalPath(const std::string &name);

// A path as UTF-8 text, the form names take on the command line.
std::string Utf8Path(const std::filesystem::path &path);

// The size of the file a local name stands for; nothing for another name
// or a file whose size cannot be told.
std::optional<uint64_t> LocalFileSize(const std::string &name);

} // namespace calstool
