/*
 * Holds the findings in one static table and renders that table as aligned text. FindingCodes()
 * builds it on the first call and hands out the same one afterwards; FindingCodesText() goes
 * through it twice, first to measure the two left columns, then to write the rows. The text takes
 * its order and its widths from the table, so a row added or moved there shows up without any
 * other change.
 */
#include "archive/finding_codes.h"

#include <algorithm>
#include <cstring>

namespace calstool {

const std::vector<FindingCode> &FindingCodes() {
  // Built on the first call, and the language makes other threads wait until it is complete. The
  // fields point at string literals, which last as long as the program, so a copied entry stays
  // valid. A long meaning is written as adjacent literals, which are joined with nothing between
  // them: each piece but the last must end in a space, or two words run together in the printed
  // text.
  static const std::vector<FindingCode> codes = {
      {"format.no-pronom-signature", "warning",
       "the file does not begin with \"srcdocid:\", PRONOM's signature for x-fmt/28: DROID and "
       "Siegfried will not identify it"},
      {"format.rtype-unsupported", "unsupported",
       "a CALS raster of another type than 1 (Type 2 is tiled); it is not read"},
      {"content.not-cals", "not-cals",
       "check --by-content: the file's first 2048 bytes are not a CALS header; it is passed over"},
      {"file.unreadable", "damaged", "the file or folder cannot be opened or read"},
      {"file.too-large", "damaged", "the file is past the 2 GiB that the driver's offsets reach"},
      {"file.not-cals", "damaged", "a file named as CALS whose content is not a CALS header"},
      {"file.out-of-memory", "damaged", "memory ran out while checking the file"},
      {"header.invalid", "damaged",
       "the driver refuses the header: cut short, or without a usable size or raster type"},
      {"header.cut-short", "error", "the file ends inside the 2048-byte header"},
      {"header.size-not-plain", "damaged",
       "rpelcnt is not two plain decimal numbers in their columns: the driver reads another size"},
      {"header.size-text-after", "warning", "text follows the page size in rpelcnt"},
      {"header.orientation-not-plain", "damaged",
       "rorient is not plain decimal numbers: the driver reads another turn"},
      {"header.orientation-not-right-angle", "error",
       "rorient holds a direction other than 0, 90, 180 or 270"},
      {"header.orientation-unfit", "error",
       "rorient fits no orientation rule; the page is shown turned by the driver's rotation"},
      {"header.orientation-absolute-rule", "warning",
       "rorient fits only the absolute rule (directions counted from the x axis)"},
      {"header.orientation-missing", "warning", "no rorient record; the page is taken as upright"},
      {"header.density-missing", "warning", "no density record (rdensty); 300 dpi is used"},
      {"header.density-not-number", "error",
       "the density is not a number from 1 to 9999; 300 dpi is used"},
      {"header.density-misspelt", "warning",
       "the density record is written \"rdensity\"; its density is read"},
      {"header.density-text-after", "warning", "text follows the density's digits"},
      {"header.density-unusual", "warning",
       "the density is not one of the usual 200, 240, 300, 400, 600, 1200"},
      {"header.keyword-misspelt", "warning", "a misspelt keyword of a record the page needs not"},
      {"header.keyword-misspelt-unread", "error",
       "a misspelt keyword of a record the page needs (rtype, rorient, rpelcnt, rdensty); the "
       "record is not read"},
      {"header.unknown-keyword", "warning", "a keyword that is not one of a Type 1 header's"},
      {"header.no-keyword", "warning", "a record with text but no keyword (no \": \")"},
      {"header.keyword-repeated", "warning", "a keyword stands in two records; the last counts"},
      {"header.records-out-of-order", "warning", "records out of the usual order"},
      {"header.line-ends", "warning", "a record is written with CR or LF where spaces belong"},
      {"header.control-bytes", "warning", "a record holds control bytes (such as NUL)"},
      {"header.not-ascii", "warning", "a record holds bytes that are not ASCII"},
      {"data.not-group4", "damaged", "the coded data is not Group 4"},
      {"data.missing", "damaged", "the page holds no coded data"},
      {"data.cut-short", "damaged", "the coded data ends before the last row"},
      {"data.invalid-code", "damaged", "the coded data holds a code that Group 4 does not have"},
      {"data.extra-rows", "damaged", "the coded data holds more rows than the header gives"},
      {"data.trailing-bytes", "warning",
       "bytes follow the end of the coded data (other than zeros up to a whole record)"},
      {"fixity.changed", "damaged", "the file's checksum differs from the manifest's"},
      {"fixity.missing", "damaged", "a file named in the manifest is not among the files checked"},
      {"fixity.not-in-manifest", "warning", "a file checked that the manifest does not name"},
  };
  // The reference stays valid until the program ends, so callers can keep it or pointers to its
  // entries.
  return codes;
}

// Gets each row by padding the code and the level to the widest of their column, with two spaces
// after each, and leaving the meaning as it is. With the longest code at 34 characters and the
// longest level, "unsupported", at 11, each meaning starts after 34 + 2 + 11 + 2 = 49 characters.
std::string FindingCodesText() {
  // Both widths must be known before the first row is written, hence a separate pass. strlen
  // counts bytes, which equal columns only while codes and levels are plain ASCII.
  std::size_t code_width = 0, level_width = 0;
  for (const FindingCode &entry : FindingCodes()) {
    code_width = std::max(code_width, std::strlen(entry.code));
    level_width = std::max(level_width, std::strlen(entry.level));
  }
  std::string text;
  for (const FindingCode &entry : FindingCodes()) {
    // Copies, because the table's own strings are constant and resize changes the text in place.
    std::string code = entry.code, level = entry.level;
    // This can only lengthen the string, never cut it, since code_width is the maximum over the
    // same table: "file.unreadable" has 15 characters and gets 19 spaces.
    code.resize(code_width, ' ');
    level.resize(level_width, ' ');
    // The meaning comes last and is not padded, so short rows carry no trailing spaces.
    text += code + "  " + level + "  " + entry.meaning + "\n";
  }
  return text;
}

} // namespace calstool
