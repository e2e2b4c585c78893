#include "formats/pdf_writer.h"

#include "driver/tool_error.h"
#include "formats/grey_icc_profile.h"
#include "formats/pdf_errors.h"
#include "formats/pdf_image_splice.h"
#include "formats/pdf_page_geometry.h"
#include "formats/xmp_packet.h"

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <chrono>
#include <cstdint>

namespace calstool {

namespace {

std::string Number(double value) { return QUtil::double_to_string(value, 6); }

QPDFObjectHandle Integer(uint32_t value) {
  return QPDFObjectHandle::newInteger(static_cast<long long>(value));
}

QPDFObjectHandle Real(double value) { return QPDFObjectHandle::newReal(value, 6); }

// The image XObject of a page, its data the placeholder that its coded
// bytes take the place of.
QPDFObjectHandle ImageOf(QPDF &pdf, const PdfImagePage &page, const std::string &placeholder) {
  QPDFObjectHandle image = pdf.newStream();
  QPDFObjectHandle dict = image.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  dict.replaceKey("/Width", Integer(page.width));
  dict.replaceKey("/Height", Integer(page.height));
  dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(1));
  dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
  // With BlackIs1 false the filter gives the coded black runs as 0,
  // which DeviceGray shows black: the page's ink stays black.
  QPDFObjectHandle parms = QPDFObjectHandle::newDictionary();
  parms.replaceKey("/K", QPDFObjectHandle::newInteger(-1));
  parms.replaceKey("/Columns", Integer(page.width));
  parms.replaceKey("/Rows", Integer(page.height));
  parms.replaceKey("/BlackIs1", QPDFObjectHandle::newBool(false));
  image.replaceStreamData(placeholder, QPDFObjectHandle::newName("/CCITTFaxDecode"), parms);
  // Written as given: qpdf would otherwise try to decode it first.
  image.setFilterOnWrite(false);
  return image;
}

QPDFObjectHandle PageOf(QPDF &pdf, const PdfImagePage &page, const PdfPageGeometry &geometry,
                        const std::string &placeholder) {
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/Im0", ImageOf(pdf, page, placeholder));
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  std::string content = "q " + Number(geometry.a) + " 0 0 " + Number(geometry.d) + " " +
                        Number(geometry.e) + " " + Number(geometry.f) + " cm /Im0 Do Q\n";

  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  dict.replaceKey("/MediaBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                   Real(0), Real(0), Real(geometry.width), Real(geometry.height)}));
  if (geometry.user_unit != 1)
    dict.replaceKey("/UserUnit", QPDFObjectHandle::newInteger(geometry.user_unit));
  if (geometry.rotate != 0)
    dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(geometry.rotate));
  dict.replaceKey("/Resources", resources);
  dict.replaceKey("/Contents", pdf.newStream(content));
  return pdf.makeIndirectObject(dict);
}

// Now in UTC. Taken from the clock alone: the C library's local time reads
// the time zone through process-wide state that many workers writing PDFs
// at once would share.
QUtil::QPDFTime UtcNow() {
  using namespace std::chrono;
  const int64_t seconds =
      duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // The civil date of a day count from 1970-01-01, in 400-year eras of
  // years that start on 1 March, so that the leap day ends a year.
  const int64_t shifted = days + 719468;
  const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const int64_t day_of_era = shifted - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month = static_cast<int>(month_from_march < 10 ? month_from_march + 3
                                                           : month_from_march - 9);
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return QUtil::QPDFTime(year, month, day, static_cast<int>(rest / 3600),
                         static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60), 0);
}

void AddInfo(QPDF &pdf, const PdfInfo &info, const QUtil::QPDFTime &now) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  if (!info.title.empty())
    dict.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(info.title));
  dict.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(info.producer));
  QPDFObjectHandle date = QPDFObjectHandle::newString(QUtil::qpdf_time_to_pdf_time(now));
  dict.replaceKey("/CreationDate", date);
  dict.replaceKey("/ModDate", date);
  pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(dict));
}

// The document's XMP metadata, in the catalog, left uncompressed so that
// a reader that does not parse PDF still finds it.
void AddMetadata(QPDF &pdf, const std::vector<PdfImagePage> &pages, const PdfInfo &info,
                 const QUtil::QPDFTime &now) {
  XmpFacts facts;
  facts.title = info.title;
  facts.producer = info.producer;
  facts.date = QUtil::qpdf_time_to_iso8601(now);
  facts.pdfa = info.pdfa;
  for (const PdfImagePage &page : pages)
    facts.page_records.push_back(page.header_records);
  QPDFObjectHandle metadata = pdf.newStream(XmpPacket(facts));
  metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  pdf.getRoot().replaceKey("/Metadata", metadata);
}

// The OutputIntent of PDF/A-1: the grey profile that the pages' DeviceGray
// is meant for.
void AddOutputIntent(QPDF &pdf, const std::string &subject) {
  std::vector<unsigned char> icc = GreyIccProfile(subject);
  QPDFObjectHandle profile =
      pdf.newStream(std::string(reinterpret_cast<const char *>(icc.data()), icc.size()));
  profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(1));
  QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
  intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
  intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
  intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("Grey, gamma 2.2"));
  intent.replaceKey("/Info", QPDFObjectHandle::newString("Grey, gamma 2.2"));
  intent.replaceKey("/DestOutputProfile", profile);
  pdf.getRoot().replaceKey("/OutputIntents", QPDFObjectHandle::newArray(std::vector<
                                                 QPDFObjectHandle>{pdf.makeIndirectObject(intent)}));
}

} // namespace

// libqpdf writes the document into memory with a placeholder for each
// image's data, which holds little more than the pages' dictionaries and
// the metadata; the images' coded bytes go from their sources into the
// output only as the document is written out, never held whole. The table
// of cross-references is a classic one (no object streams), which the
// splice reads.
void WritePdf(const std::vector<PdfImagePage> &pages, const PdfInfo &info, ByteOutput &output,
              const std::string &subject) {
  std::vector<std::string> placeholders;
  std::string document;
  try {
    placeholders = ImagePlaceholders(pages.size());
    QPDF pdf;
    pdf.setLogger(SilentPdfLogger());
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();
    QPDFPageDocumentHelper document_pages(pdf);
    bool user_units = false;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const PdfImagePage &page = pages[k];
      PdfPageGeometry geometry = GeometryOfPage(page.width, page.height, page.dpi, page.layout);
      document_pages.addPage(PageOf(pdf, page, geometry, placeholders[k]), false);
      user_units |= geometry.user_unit != 1;
    }
    const QUtil::QPDFTime now = UtcNow();
    AddInfo(pdf, info, now);
    AddMetadata(pdf, pages, info, now);
    if (info.pdfa)
      AddOutputIntent(pdf, subject);

    Pl_String pipeline("PDF document", nullptr, document);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    writer.setObjectStreamMode(qpdf_o_disable); // and so no cross-reference stream
    if (user_units)
      writer.setMinimumPDFVersion("1.6"); // the first with /UserUnit
    if (info.pdfa) {
      writer.setMinimumPDFVersion("1.4");
      writer.setNewlineBeforeEndstream(true);
    }
    writer.write();
  } catch (const ToolError &) {
    throw;
  } catch (const std::exception &error) {
    throw ToolError(subject, Detailed("cannot write the PDF", error.what()));
  }
  std::vector<SplicedImage> images;
  for (std::size_t k = 0; k < pages.size(); ++k)
    images.push_back(SplicedImage{placeholders[k], pages[k].coded_size, pages[k].coded});
  WriteSplicedPdf(document, images, output, subject);
}

} // namespace calstool
