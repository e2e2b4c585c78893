// The CALS header records that calstool puts in a PDF's XMP metadata
// (formats/xmp_packet.h), read back for PDF to CALS.
#pragma once

#include <qpdf/QPDF.hh>

#include <string>
#include <string_view>
#include <vector>

namespace calstool {

// Each page's 16 records (128 bytes each), in page order, from packet:
// when all 16 record properties are there, each with page_count items that
// are all record texts. Otherwise empty, for a document that calstool did
// not write or that was changed since (pages added or taken away).
std::vector<std::vector<std::string>> RecordsOfPagesInXmp(std::string_view packet,
                                                          int page_count);

// The same from the document metadata of pdf. A PDF without it, or whose
// metadata cannot be read (damaged, larger than such records can make),
// gives none: its pages are written with the header calstool makes itself.
std::vector<std::vector<std::string>> RecordsOfPages(QPDF &pdf, int page_count);

} // namespace calstool
