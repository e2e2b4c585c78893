/*
 * Reads and writes checksum manifests, one line for each file. ReadManifest loads the whole text,
 * splits it into lines, checks each checksum and decodes its path; WriteManifest does the reverse
 * through an output target that is committed last. EncodedPath and DecodedPath are a pair, so that
 * a path holding a line break still fits on one line and comes back unchanged.
 */
#include "archive/manifest.h"

#include "driver/tool_error.h"
#include "io/byte_input.h"
#include "io/output_file.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace calstool {

namespace {

// A manifest is a list of file names: one past this is not one.
constexpr uint64_t kLargestManifest = uint64_t{1} << 30;

// '%' is encoded too: a file really named "a%0A" is written "a%250A", which decodes to "a%0A" and
// not to a line break.
std::string EncodedPath(const std::string &path) {
  std::string encoded;
  for (char c : path) {
    if (c == '%')
      encoded += "%25";
    else if (c == '\r')
      encoded += "%0D";
    else if (c == '\n')
      encoded += "%0A";
    else
      encoded += c;
  }
  return encoded;
}

// Takes either case and returns -1 for anything that is not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Undoes EncodedPath; a '%' that no two hex digits follow stays as it is.
std::string DecodedPath(const std::string &path) {
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
        HexValue(path[i + 2]) >= 0) {
      // "%0A" gives 0 * 16 + 10 = 10, a line feed. The result is not scanned again, so a decoded
      // '%' cannot begin another escape.
      decoded += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  return decoded;
}

bool IsHex(const std::string &text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

} // namespace

Manifest ReadManifest(const Driver &driver, const std::string &name) {
  ByteInput input(driver, name);
  if (input.Size() > kLargestManifest)
    throw ToolError(name, "the manifest is larger than 1 GiB");
  std::string text(static_cast<std::size_t>(input.Size()), '\0');
  // Drops the tail that was not filled if the read returns fewer bytes than the size announced.
  text.resize(input.Read(text.data(), text.size()));
  Manifest manifest;
  std::optional<std::size_t> digits;
  std::size_t line_number = 0;
  for (std::size_t at = 0; at < text.size();) {
    // A last line without a line feed ends at the text's end, as find then returns npos, the
    // larger value.
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // Blank lines are skipped but still counted, so that line numbers in messages match the file.
    if (line.empty())
      continue;
    std::size_t gap = line.find_first_of(" \t");
    // Only the first run of blanks separates; later spaces belong to the path. A line that starts
    // with a blank has an empty checksum, which IsHex refuses.
    std::size_t path = gap == std::string::npos ? gap : line.find_first_not_of(" \t", gap);
    std::string checksum = line.substr(0, gap);
    auto bad = [&](const std::string &why) {
      return ToolError(name, "line " + std::to_string(line_number) + " " + why);
    };
    if (path == std::string::npos || !IsHex(checksum))
      throw bad("is not a checksum in hex, white space and a path");
    if (!DigestOfHexLength(checksum.size()))
      throw bad("holds a checksum of " + std::to_string(checksum.size()) +
                " hex digits, neither sha256 (64) nor sha512 (128)");
    // digits holds the length seen on earlier lines: a 128-digit checksum after a 64-digit one is
    // refused, so one kind fits the whole manifest.
    if (digits && *digits != checksum.size())
      throw bad("holds a checksum of another kind than the lines before it");
    digits = checksum.size();
    std::transform(checksum.begin(), checksum.end(), checksum.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    manifest.entries.push_back(ManifestEntry{checksum, DecodedPath(line.substr(path))});
  }
  // With no entries the kind keeps its default, Sha256.
  if (digits)
    manifest.kind = *DigestOfHexLength(*digits);
  return manifest;
}

void WriteManifest(const Driver &driver, const std::string &name,
                   const std::vector<ManifestEntry> &entries, LinksAtOutputs links) {
  OutputTarget target(driver, name, links);
  ByteOutput &bytes = target.OpenBytes();
  for (const ManifestEntry &entry : entries) {
    std::string line = entry.checksum + "  " + EncodedPath(entry.path) + "\n";
    bytes.Write(line.data(), line.size());
  }
  // Reached only when no write threw.
  target.Commit();
}

} // namespace calstool
