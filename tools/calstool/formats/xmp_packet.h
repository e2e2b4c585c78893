// The XMP metadata packet of the PDFs calstool writes: the document's
// title, producer and dates as the Info dictionary gives them, the PDF/A
// identification when the file is one, and every page's CALS header
// records under calstool's own namespace, declared as a PDF/A extension
// schema so that an archival file stays valid with them.
#pragma once

#include <string>
#include <vector>

namespace calstool {

// calstool's namespace for the records, and its prefix.
constexpr char kCalsRecordsNamespace[] = "http://calstool.invalid/ns/cals-header/1.0/";
constexpr char kCalsRecordsPrefix[] = "calshdr";
constexpr int kCalsRecordCount = 16;

// The name of the property that holds record index (0 to 15) of every
// page: "record01" to "record16".
std::string RecordPropertyName(int index);

struct XmpFacts {
  std::string title;    // UTF-8; no dc:title when empty
  std::string producer; // UTF-8
  std::string date;     // ISO 8601, both the creation and the modification date
  bool pdfa = false;    // PDF/A-1b: the pdfaid schema names level 1B
  // Each page's header records as written (128 bytes each), in page order.
  std::vector<std::vector<std::string>> page_records;
};

// The whole packet, from "<?xpacket begin" to "<?xpacket end", in UTF-8.
std::string XmpPacket(const XmpFacts &facts);

} // namespace calstool
