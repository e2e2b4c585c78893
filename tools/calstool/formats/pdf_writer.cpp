#include "formats/pdf_writer.h"

#include "driver/tool_error.h"
#include "formats/grey_icc_profile.h"
#include "formats/pdf_errors.h"
#include "formats/pdf_page_geometry.h"
#include "formats/xmp_packet.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <chrono>
#include <cstdint>
#include <exception>

namespace calstool {

namespace {

// qpdf wraps what is thrown inside its writer (by a page's source, by the
// output) in messages of its own; the first failure is kept here and
// thrown again as it was.
class FirstFailure {
public:
  template <typename Step> void Guard(Step &&step) {
    try {
      step();
    } catch (...) {
      if (!failure_)
        failure_ = std::current_exception();
      throw;
    }
  }
  void RethrowIfAny() const {
    if (failure_)
      std::rethrow_exception(failure_);
  }

private:
  std::exception_ptr failure_;
};

// The end of qpdf's pipeline: the bytes of the file, to the output.
class OutputPipeline : public Pipeline {
public:
  OutputPipeline(ByteOutput &output, FirstFailure &failure)
      : Pipeline("PDF output", nullptr), output_(output), failure_(failure) {}
  void write(unsigned char const *data, size_t len) override {
    failure_.Guard([&] { output_.Write(data, len); });
  }
  void finish() override {} // the output is closed by its owner

private:
  ByteOutput &output_;
  FirstFailure &failure_;
};

std::string Number(double value) { return QUtil::double_to_string(value, 6); }

QPDFObjectHandle Integer(uint32_t value) {
  return QPDFObjectHandle::newInteger(static_cast<long long>(value));
}

QPDFObjectHandle Real(double value) { return QPDFObjectHandle::newReal(value, 6); }

// The image XObject of a page: its coded bytes, asked of page.coded when
// the writer reaches them.
QPDFObjectHandle ImageOf(QPDF &pdf, const PdfImagePage &page, FirstFailure &failure) {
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
  const std::function<void(const CodedPiece &)> &coded = page.coded;
  image.replaceStreamData(
      [&coded, &failure](Pipeline *pipeline) {
        failure.Guard([&] {
          coded(
              [pipeline](const uint8_t *bytes, std::size_t size) { pipeline->write(bytes, size); });
          pipeline->finish();
        });
      },
      QPDFObjectHandle::newName("/CCITTFaxDecode"), parms);
  // Written as given, asked for once: qpdf would otherwise try to filter
  // the data first, find that it cannot, and ask for it a second time.
  image.setFilterOnWrite(false);
  return image;
}

QPDFObjectHandle PageOf(QPDF &pdf, const PdfImagePage &page, const PdfPageGeometry &geometry,
                        FirstFailure &failure) {
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  xobjects.replaceKey("/Im0", ImageOf(pdf, page, failure));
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

void WritePdf(const std::vector<PdfImagePage> &pages, const PdfInfo &info, ByteOutput &output,
              const std::string &subject) {
  FirstFailure failure;
  try {
    QPDF pdf;
    pdf.setLogger(SilentPdfLogger());
    pdf.setSuppressWarnings(true);
    pdf.emptyPDF();
    QPDFPageDocumentHelper document(pdf);
    bool user_units = false;
    for (const PdfImagePage &page : pages) {
      PdfPageGeometry geometry = GeometryOfPage(page.width, page.height, page.dpi, page.layout);
      document.addPage(PageOf(pdf, page, geometry, failure), false);
      user_units |= geometry.user_unit != 1;
    }
    const QUtil::QPDFTime now = UtcNow();
    AddInfo(pdf, info, now);
    AddMetadata(pdf, pages, info, now);
    if (info.pdfa)
      AddOutputIntent(pdf, subject);

    OutputPipeline pipeline(output, failure);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    if (user_units)
      writer.setMinimumPDFVersion("1.6"); // the first with /UserUnit
    if (info.pdfa) {
      writer.setMinimumPDFVersion("1.4");
      writer.setObjectStreamMode(qpdf_o_disable); // and so no cross-reference stream
      writer.setNewlineBeforeEndstream(true);
    }
    writer.write();
  } catch (const ToolError &) {
    throw;
  } catch (const std::exception &error) {
    failure.RethrowIfAny();
    throw ToolError(subject, Detailed("cannot write the PDF", error.what()));
  }
}

} // namespace calstool
