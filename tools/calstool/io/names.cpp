#include "io/names.h"

#include <cctype>

namespace calstool {

namespace {

std::string Lower(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWithNoCase(const std::string &text, const std::string &prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// The name without a URL's "?query" or "#fragment".
std::string WithoutQuery(const std::string &name) {
  if (IsLocalName(name))
    return name;
  return name.substr(0, name.find_first_of("?#"));
}

} // namespace

std::string EndingOf(const std::string &name) {
  std::string path = WithoutQuery(name);
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.rfind('.');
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
  return FileKind::Unknown;
}

const char *KindLabel(FileKind kind) {
  switch (kind) {
  case FileKind::Cals: return "CALS";
  case FileKind::Tiff: return "TIFF";
  case FileKind::Png: return "PNG";
  case FileKind::Pbm: return "PBM";
  case FileKind::Unknown: break;
  }
  return "unknown";
}

bool IsLocalName(const std::string &name) {
  if (StartsWithNoCase(name, "file://"))
    return true;
  std::size_t colon = name.find(':');
  if (colon == std::string::npos || colon < 2)
    return true;
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool scheme_char = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    if (!scheme_char || (i == 0 && !std::isalpha(c)))
      return true;
  }
  return false;
}

bool IsUrl(const std::string &name) {
  return StartsWithNoCase(name, "http:") || StartsWithNoCase(name, "https:") ||
         StartsWithNoCase(name, "ftp:");
}

std::string LocalPath(const std::string &name) {
  return StartsWithNoCase(name, "file://") ? name.substr(7) : name;
}

} // namespace calstool
