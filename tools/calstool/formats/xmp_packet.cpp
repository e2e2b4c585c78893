/*
 * Builds the XMP metadata packet of a document as one string of XML. XmpPacket appends one
 * rdf:Description block after another: the PDF/A claim and the title when there are any, then
 * dates, producer, the schema that declares the record properties, and the records of every page.
 * The helpers share no state and pass strings upwards. Text is escaped by XmlText before it goes
 * into a property, since Property and Description insert what they get as it stands.
 */
#include "formats/xmp_packet.h"

#include "cals/record_text.h"

namespace calstool {

namespace {

// text with the characters that XML gives a meaning escaped.
std::string XmlText(const std::string &text) {
  // One pass over the source, so the '&' of an escape just written is not escaped again: "A&B"
  // gives "A&amp;B". Quotes stay as they are, which suits element content but not an attribute
  // value.
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    default: escaped += c;
    }
  }
  return escaped;
}

// One rdf:Description of the document, its namespace declared on it.
std::string Description(const std::string &prefix, const std::string &uri,
                        const std::string &properties) {
  // The properties must be finished lines, each with its own line end, because the closing tag
  // follows them directly.
  return "  <rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"" + uri + "\">\n" + properties +
         "  </rdf:Description>\n";
}

// The value may be markup, as the title's rdf:Alt is, so plain text has to be escaped by the
// caller.
std::string Property(const std::string &name, const std::string &value) {
  return "   <" + name + ">" + value + "</" + name + ">\n";
}

// The PDF/A extension schema that declares the record properties: a
// validator refuses properties of a namespace it was not told of.
std::string RecordsSchema() {
  std::string properties;
  // Names come from RecordPropertyName here and in RecordsOfEveryPage, over the same range, so
  // that each property written is also declared.
  for (int index = 0; index < kCalsRecordCount; ++index)
    properties += "        <rdf:li rdf:parseType=\"Resource\">\n"
                  "         <pdfaProperty:name>" +
                  RecordPropertyName(index) +
                  "</pdfaProperty:name>\n"
                  "         <pdfaProperty:valueType>seq Text</pdfaProperty:valueType>\n"
                  "         <pdfaProperty:category>external</pdfaProperty:category>\n"
                  "         <pdfaProperty:description>CALS header record " +
                  std::to_string(index + 1) +
                  " of each page, in page order; printable ASCII, other bytes as %HH, "
                  "trailing spaces left off</pdfaProperty:description>\n"
                  "        </rdf:li>\n";
  return "  <rdf:Description rdf:about=\"\""
         " xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\""
         " xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\""
         " xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
         "   <pdfaExtension:schemas>\n"
         "    <rdf:Bag>\n"
         "     <rdf:li rdf:parseType=\"Resource\">\n"
         "      <pdfaSchema:schema>CALS Type 1 raster header records</pdfaSchema:schema>\n"
         "      <pdfaSchema:namespaceURI>" +
         std::string(kCalsRecordsNamespace) +
         "</pdfaSchema:namespaceURI>\n"
         "      <pdfaSchema:prefix>" +
         std::string(kCalsRecordsPrefix) +
         "</pdfaSchema:prefix>\n"
         "      <pdfaSchema:property>\n"
         "       <rdf:Seq>\n" +
         properties +
         "       </rdf:Seq>\n"
         "      </pdfaSchema:property>\n"
         "     </rdf:li>\n"
         "    </rdf:Bag>\n"
         "   </pdfaExtension:schemas>\n"
         "  </rdf:Description>\n";
}

// Record index of every page, one list item each; a page with fewer
// records has an empty item there.
std::string RecordsOfEveryPage(const XmpFacts &facts) {
  std::string properties;
  // Records outside, pages inside: item n of each list belongs to page n. Skipping an empty item
  // would shift the later pages' records onto the wrong page.
  for (int index = 0; index < kCalsRecordCount; ++index) {
    std::string name = std::string(kCalsRecordsPrefix) + ":" + RecordPropertyName(index);
    properties += "   <" + name + ">\n    <rdf:Seq>\n";
    for (const std::vector<std::string> &records : facts.page_records) {
      std::string text = static_cast<std::size_t>(index) < records.size()
                             ? RecordText(records[static_cast<std::size_t>(index)])
                             : std::string();
      // RecordText comes first and XML escaping last, so that a '<' or '&' in a record cannot
      // break the markup.
      properties += "     <rdf:li>" + XmlText(text) + "</rdf:li>\n";
    }
    properties += "    </rdf:Seq>\n   </" + name + ">\n";
  }
  return Description(kCalsRecordsPrefix, kCalsRecordsNamespace, properties);
}

} // namespace

std::string RecordPropertyName(int index) {
  std::string number = std::to_string(index + 1);
  // Pads to two digits: index 0 gives "record01", index 9 "record10".
  return "record" + std::string(number.size() < 2 ? 1 : 0, '0') + number;
}

std::string XmpPacket(const XmpFacts &facts) {
  // The begin attribute holds the UTF-8 byte order mark, which tells a scanner the packet's
  // encoding.
  std::string packet = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  if (facts.pdfa)
    packet += Description("pdfaid", "http://www.aiim.org/pdfa/ns/id/",
                          Property("pdfaid:part", "1") + Property("pdfaid:conformance", "B"));
  if (!facts.title.empty())
    packet += Description("dc", "http://purl.org/dc/elements/1.1/",
                          Property("dc:title", "<rdf:Alt><rdf:li xml:lang=\"x-default\">" +
                                                   XmlText(facts.title) + "</rdf:li></rdf:Alt>"));
  packet += Description("xmp", "http://ns.adobe.com/xap/1.0/",
                        Property("xmp:CreateDate", facts.date) +
                            Property("xmp:ModifyDate", facts.date));
  packet += Description("pdf", "http://ns.adobe.com/pdf/1.3/",
                        Property("pdf:Producer", XmlText(facts.producer)));
  // Written with or without the PDF/A claim.
  packet += RecordsSchema();
  packet += RecordsOfEveryPage(facts);
  // end="r" marks the packet read-only, and no padding is left for editing it in place.
  packet += " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>\n";
  return packet;
}

} // namespace calstool
