// What a file is in the words of the tools that identify formats: whether
// it is CALS by what it holds, whatever its name ends in (the ".cal" ending
// is shared with calendars and other formats, and collections keep CALS
// files under other endings or none), PRONOM's identifier, and the words
// for a CALS raster of a type that is not read.
#pragma once

#include "driver/driver.h"

#include <string>
#include <string_view>

namespace calstool {

// PRONOM's one entry for CALS, of every raster type.
constexpr const char kCalsPuid[] = "x-fmt/28";
constexpr const char kCalsFormatName[] = "CALS Raster";

// "CALS Type 2 (tiled) raster; this tool reads Type 1".
std::string UnsupportedTypeText(int rtype);

// The rule: of the 128-byte slots of the first 2048 bytes (the last may be
// cut short), at least three begin with a Type 1 header's keyword and ": "
// (srcdocid, dstdocid, txtfilid, figid, srcgph, doccls, rtype, rorient,
// rpelcnt, rdensty, notes), and one of them is rtype or rpelcnt. A text
// file that names a keyword by chance does not have them at the start of
// its slots; a header whose records a writer left out still does.
bool LooksLikeCals(std::string_view first_bytes);

// LooksLikeCals of the first bytes of name, read through the driver's
// streams; false for a name that cannot be read (the reading of it later
// says why).
bool HoldsCalsHeader(const Driver &driver, const std::string &name);

} // namespace calstool
