/*
 * Decides from a file's first bytes whether they are a CALS header, by counting 128-byte slots
 * that start with a known keyword. HoldsCalsHeader only fetches the bytes; LooksLikeCals judges
 * them.
 */
#include "cals/identification.h"

#include "cals/header_reader.h"
#include "driver/tool_error.h"
#include "io/byte_input.h"

#include <algorithm>

namespace calstool {

namespace {

constexpr int kRecordsNeeded = 3;

} // namespace

std::string UnsupportedTypeText(int rtype) {
  return "CALS Type " + std::to_string(rtype) + (rtype == 2 ? " (tiled)" : "") +
         " raster; this tool reads Type 1";
}

bool LooksLikeCals(std::string_view first_bytes) {
  first_bytes = first_bytes.substr(0, std::min(first_bytes.size(), kHeaderBytes));
  int records = 0;
  bool page_record = false;
  for (std::size_t at = 0; at < first_bytes.size(); at += kRecordBytes) {
    std::string_view slot = first_bytes.substr(at, kRecordBytes);
    std::size_t colon = slot.find(": ");
    if (colon == std::string_view::npos || !IsKnownKeyword(slot.substr(0, colon)))
      continue;
    ++records;
    page_record |= slot.substr(0, colon) == "rtype" || slot.substr(0, colon) == "rpelcnt";
  }
  // Keywords srcdocid, dstdocid and rtype pass; srcdocid, dstdocid and txtfilid do not, having no
  // page record.
  return records >= kRecordsNeeded && page_record;
}

bool HoldsCalsHeader(const Driver &driver, const std::string &name) {
  try {
    ByteInput input(driver, name);
    std::string head(kHeaderBytes, '\0');
    // Cuts a short file's buffer to what was read, dropping the NUL filling.
    head.resize(input.Read(head.data(), head.size()));
    return LooksLikeCals(head);
  } catch (const ToolError &) {
    // A file that cannot be read counts as not CALS.
    return false;
  }
}

} // namespace calstool
