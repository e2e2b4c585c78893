#include "io/names.h"

#include "driver/tool_error.h"
#include "ruzivoz/stream_routes.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace calstool {

namespace {

constexpr const char kFileScheme[] = "file://";
constexpr std::size_t kFileSchemeLength = sizeof kFileScheme - 1;

// Takes only the prefix of a table row, so this list follows the driver's table with no copy to
// keep in step.
#define CALSTOOL_ROUTE_PREFIX(prefix, library) prefix,
constexpr const char *kRoutedPrefixes[] = {RUZIVOZ_STREAM_ROUTES(CALSTOOL_ROUTE_PREFIX)};
#undef CALSTOOL_ROUTE_PREFIX

std::string Lower(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// prefix must be in lower case already, as only text is lowered.
bool StartsWithNoCase(const std::string &text, const std::string &prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// The name without a URL's "?query" or "#fragment".
std::string WithoutQuery(const std::string &name) {
  // In a local name ? and # are ordinary characters, so "a#1.png" keeps its ending; a URL's
  // "a.png?v=1.pdf" is cut to "a.png".
  if (IsLocalName(name))
    return name;
  return name.substr(0, name.find_first_of("?#"));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// path with every %XX replaced by its byte; a % not followed by two hex
// digits stays as written.
std::string PercentDecoded(const std::string &path, const std::string &name) {
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A % too near the end, or before anything but two hex digits, leaves low at -1, so one test
    // covers these cases. "%20" gives high 2 and low 0, so byte 2 * 16 + 0 = 32, a space.
    int high = i + 2 < path.size() && path[i] == '%' ? HexValue(path[i + 1]) : -1;
    int low = high >= 0 ? HexValue(path[i + 2]) : -1;
    if (low < 0) {
      decoded += path[i];
      continue;
    }
    if (high == 0 && low == 0)
      throw ToolError(name, "the name holds %00, which no file name can hold");
    decoded += static_cast<char>(high * 16 + low);
    // Skips both digits, so decoded text is not read again: "%2541" becomes "%41", not "A".
    i += 2;
  }
  return decoded;
}

#ifdef _WIN32
bool StartsWithDrive(const std::string &text) {
  return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}
#endif

} // namespace

std::string EndingOf(const std::string &name) {
  std::string path = WithoutQuery(name);
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder ("v1.2/page" has no ending), and a final dot
  // starts none.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot + 1 == path.size())
    return std::string();
  return path.substr(dot);
}

FileKind KindOfName(const std::string &name) {
  std::string ending = Lower(EndingOf(name));
  if (ending == ".cal" || ending == ".cals" || ending == ".ct1")
    return FileKind::Cals;
  if (ending == ".tif" || ending == ".tiff")
    return FileKind::Tiff;
  if (ending == ".png")
    return FileKind::Png;
  if (ending == ".pbm")
    return FileKind::Pbm;
  if (ending == ".pdf")
    return FileKind::Pdf;
  return FileKind::Unknown;
}

const char *KindLabel(FileKind kind) {
  switch (kind) {
  case FileKind::Cals: return "CALS";
  case FileKind::Tiff: return "TIFF";
  case FileKind::Png: return "PNG";
  case FileKind::Pbm: return "PBM";
  case FileKind::Pdf: return "PDF";
  case FileKind::Unknown: break;
  }
  return "unknown";
}

bool IsRoutedName(const std::string &name) {
  for (const char *prefix : kRoutedPrefixes)
    if (name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
      return true;
  return false;
}

bool IsUrl(const std::string &name) {
  return StartsWithNoCase(name, "http:") || StartsWithNoCase(name, "https:") ||
         StartsWithNoCase(name, "ftp:");
}

bool IsLocalName(const std::string &name) { return !IsRoutedName(name) && !IsUrl(name); }

std::string LocalPath(const std::string &name) {
  if (!StartsWithNoCase(name, kFileScheme))
    return name;
  std::string rest = name.substr(kFileSchemeLength);
#ifdef _WIN32
  // Tested before the host is split off, as the "C:" of "C:/p" would otherwise pass for a host.
  if (StartsWithDrive(rest))
    return PercentDecoded(rest, name);
#endif
  // "localhost/p" splits into host "localhost" and path "/p"; "/p" has an empty host; without a
  // slash all of rest is the host and path stays empty.
  std::size_t slash = rest.find('/');
  std::string host = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
  if (!host.empty() && Lower(host) != "localhost") {
#ifdef _WIN32
    return PercentDecoded("//" + rest, name);
#else
    throw ToolError(name, "names the host '" + host +
                              "': a file:// name is local only as file:///path or "
                              "file://localhost/path");
#endif
  }
  if (path.empty())
    throw ToolError(name, "a file:// name without a path");
  std::string decoded = PercentDecoded(path, name);
#ifdef _WIN32
  // path was not empty, so decoded holds at least its slash and substr(1) is in range. Decoding
  // came first, so "/C%3A/p" becomes "C:/p" too.
  if (StartsWithDrive(decoded.substr(1)))
    decoded.erase(0, 1);
#endif
  return decoded;
}

std::string Utf8Path(const std::filesystem::path &path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::optional<uint64_t> LocalFileSize(const std::string &name) {
  if (!IsLocalName(name))
    return std::nullopt;
  try {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(LocalPath(name)), error);
    if (error)
      return std::nullopt;
    return static_cast<uint64_t>(size);
  } catch (const ToolError &) {
    return std::nullopt;
  }
}

} // namespace calstool
