// PDF pages whose content is built to take memory or time out of all
// proportion to its bytes: floods of operands, white space and long
// tokens, forms drawn many times, inline images, predictors of vast rows,
// and /Rotate values that are not plain integers. Each row is a small PDF made here with libqpdf;
// calstool converts it in a process of its own, under GNU time, and each
// run is held to its one line, its exit status, a peak of memory, a time,
// and no file left behind. A page that converts shows as MuPDF renders it.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using calstool_test::Bitmap;
using calstool_test::ReadNetpbm;
using test_support::TempDir;

constexpr long kPeakLimitKib = 256 * 1024;
constexpr auto kTimeLimit = std::chrono::seconds(30);
constexpr uint64_t kMiB = uint64_t{1} << 20;

// What every page draws: a 16 x 8 grey image of one bit a sample at its
// full size. Its rows tell a turn or a mirror from the upright, and hold
// " EI " (rows 2 to 4), which an unfiltered inline image reads as data.
const std::string kImageData = std::string("\x0f\x80\x3f\xc1\x7e\x20\x45\x49\x20\x03\xf0\x0f"
                                           "\x81\x18\xff\x01",
                                           16);
const std::string kImageDict = "/W 16 /H 8 /CS /G /BPC 1";
const std::string kDrawImage = "q 16 0 0 8 0 0 cm /Im0 Do Q";

// head, unit times over, then tail, Flate-coded a piece at a time: a
// gigabyte of content is never held.
std::string DeflatedRepeat(const std::string &head, const std::string &unit, uint64_t times,
                           const std::string &tail) {
  std::string coded;
  Pl_String sink("deflated", nullptr, coded);
  Pl_Flate flate("deflate", &sink, Pl_Flate::a_deflate);
  std::string piece = head;
  for (uint64_t i = 0; i < times; ++i) {
    piece += unit;
    if (piece.size() >= 64 * 1024 || i + 1 == times) {
      flate.write(reinterpret_cast<const unsigned char *>(piece.data()), piece.size());
      piece.clear();
    }
  }
  flate.write(reinterpret_cast<const unsigned char *>(tail.data()), tail.size());
  flate.finish();
  return coded;
}

std::string Repeated(const std::string &unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += unit;
  return text;
}

// A one-page PDF of a 16 x 8 point page: its streams, its image, and
// forms, made with libqpdf and written as given.
class PagePdf {
public:
  PagePdf() { pdf_.emptyPDF(); }

  // A stream of these bytes, Flate-coded already or not coded at all.
  QPDFObjectHandle Stream(const std::string &bytes, bool deflated) {
    QPDFObjectHandle stream = pdf_.newStream(bytes);
    if (deflated)
      stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    return stream;
  }
  QPDFObjectHandle Image() {
    QPDFObjectHandle image = pdf_.newStream(kImageData);
    image.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width 16 "
                                              "/Height 8 /ColorSpace /DeviceGray "
                                              "/BitsPerComponent 1 >>"));
    return image;
  }
  // The content stream made a form, naming these XObjects.
  QPDFObjectHandle Form(QPDFObjectHandle content, QPDFObjectHandle xobjects) {
    QPDFObjectHandle dict = content.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 16 8]"));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    dict.replaceKey("/Resources", resources);
    return content;
  }
  void Page(QPDFObjectHandle contents, QPDFObjectHandle xobjects, const std::string &rotate = "0") {
    QPDFObjectHandle page = pdf_.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 16 8] /Rotate " + rotate + " /Resources << >> >>"));
    page.getKey("/Resources").replaceKey("/XObject", xobjects);
    page.replaceKey("/Contents", contents);
    QPDFPageDocumentHelper(pdf_).addPage(QPDFPageObjectHelper(page), false);
  }
  // The page's content, naming the image /Im0.
  void ImagePage(QPDFObjectHandle contents, const std::string &rotate = "0") {
    Page(contents, XObjects({{"/Im0", Image()}}), rotate);
  }
  static QPDFObjectHandle
  XObjects(const std::vector<std::pair<std::string, QPDFObjectHandle>> &named) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    for (const auto &[name, object] : named)
      dict.replaceKey(name, object);
    return dict;
  }
  void Write(const std::filesystem::path &path) {
    QPDFWriter writer(pdf_, path.string().c_str());
    writer.setStaticID(true);
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
  }

private:
  QPDF pdf_;
};

struct HostileCase {
  const char *label;
  std::function<void(PagePdf &)> make;
  // The line after "calstool: in.pdf: page 1: ", or nullptr for a page
  // that converts.
  const char *says;
  // A page that converts shows as MuPDF renders it; MuPDF is slow on the
  // floods (it draws every form each time, and a flood of operands upsets
  // it), which show as it renders the page of the image alone.
  bool rendered_itself = false;
};

// Forms depth deep, each drawing the next ten times, the last a line (no
// image); the page draws the first ten times, and the image once.
void FormFan(PagePdf &pdf, int depth) {
  std::string ten = Repeated("/F Do ", 10);
  QPDFObjectHandle form = pdf.Form(pdf.Stream("0 0 m 16 8 l S", false), PagePdf::XObjects({}));
  for (int level = 1; level < depth; ++level)
    form = pdf.Form(pdf.Stream(ten, false), PagePdf::XObjects({{"/F", form}}));
  pdf.Page(pdf.Stream(ten + kDrawImage, false),
           PagePdf::XObjects({{"/F", form}, {"/Im0", pdf.Image()}}));
}

const HostileCase kCases[] = {
    {"3 million operands before the image",
     [](PagePdf &pdf) {
       pdf.ImagePage(pdf.Stream(DeflatedRepeat("", "0 ", 3'000'000, kDrawImage), true));
     },
     nullptr},
    {"operands past the budget of tokens",
     [](PagePdf &pdf) {
       pdf.ImagePage(pdf.Stream(DeflatedRepeat("", "0 ", 6'000'000, kDrawImage), true));
     },
     "the page's content is too long to walk (over 10000000 operators, operands and runs of "
     "white space)\n"},
    {"255 MiB of white space before the image",
     [](PagePdf &pdf) {
       pdf.ImagePage(pdf.Stream(DeflatedRepeat("", std::string(kMiB, ' '), 255, kDrawImage), true));
     },
     nullptr},
    {"1 GiB of white space",
     [](PagePdf &pdf) {
       pdf.ImagePage(
           pdf.Stream(DeflatedRepeat("", std::string(kMiB, '\n'), 1024, kDrawImage), true));
     },
     "the page's content is too long to walk (over 256 MiB decoded, its forms' included)\n"},
    {"a string of 5 MiB",
     [](PagePdf &pdf) {
       pdf.ImagePage(pdf.Stream(DeflatedRepeat("(", std::string(kMiB, 'a'), 5, ") Tj"), true));
     },
     "the page's content holds a token of over 4 MiB\n"},
    {"content under a predictor of 10^9 columns",
     [](PagePdf &pdf) {
       QPDFObjectHandle content = pdf.Stream(DeflatedRepeat("", kDrawImage, 1, ""), true);
       content.getDict().replaceKey(
           "/DecodeParms", QPDFObjectHandle::parse("<< /Predictor 12 /Columns 1000000000 >>"));
       pdf.ImagePage(content);
     },
     "the page's content predictor has rows of 1000000000 bytes (/Columns 1000000000, /Colors 1, "
     "/BitsPerComponent 8), more than the 4194304 that are read\n"},
    {"forms 8 deep, each drawing the next 10 times", [](PagePdf &pdf) { FormFan(pdf, 8); },
     nullptr},
    {"a form of 4 MiB drawn 2000 times (8000 MiB if walked each time)",
     [](PagePdf &pdf) {
       QPDFObjectHandle form = pdf.Form(
           pdf.Stream(DeflatedRepeat("", std::string(kMiB, ' '), 4, "0 0 m 16 8 l S"), true),
           PagePdf::XObjects({}));
       pdf.Page(pdf.Stream(Repeated("/F Do ", 2000) + kDrawImage, false),
                PagePdf::XObjects({{"/F", form}, {"/Im0", pdf.Image()}}));
     },
     nullptr},
    {"a form that draws the image, drawn twice",
     [](PagePdf &pdf) {
       QPDFObjectHandle form =
           pdf.Form(pdf.Stream(kDrawImage, false), PagePdf::XObjects({{"/Im0", pdf.Image()}}));
       pdf.Page(pdf.Stream("/F Do /F Do", false), PagePdf::XObjects({{"/F", form}}));
     },
     "the page draws more than one image; a CALS file holds one\n"},
    {"an unfiltered inline image",
     [](PagePdf &pdf) {
       pdf.Page(
           pdf.Stream("q 16 0 0 8 0 0 cm BI " + kImageDict + " ID " + kImageData + "\nEI Q", false),
           PagePdf::XObjects({}));
     },
     nullptr, true},
    {"an inline image whose data runs on past its rows",
     [](PagePdf &pdf) {
       std::string hex;
       for (unsigned char byte : kImageData + kImageData) {
         static const char kDigits[] = "0123456789abcdef";
         hex += kDigits[byte >> 4];
         hex += kDigits[byte & 15];
       }
       pdf.Page(pdf.Stream("q 16 0 0 8 0 0 cm BI " + kImageDict + " /F /AHx ID " + hex + "> EI Q",
                           false),
                PagePdf::XObjects({}));
     },
     nullptr, true},
    {"an inline image with no EI",
     [](PagePdf &pdf) {
       pdf.Page(pdf.Stream("q 16 0 0 8 0 0 cm BI " + kImageDict + " /F /AHx ID 0f80 3fc1", false),
                PagePdf::XObjects({}));
     },
     "the page's inline image has no end (no EI)\n"},
    {"content in four streams, one ending in an operand and one in a comment (which viewers read "
     "on into the next)",
     [](PagePdf &pdf) {
       pdf.ImagePage(QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
           pdf.Stream("q 16 0 0 8 0 0", false), pdf.Stream("cm % the stream ends", false),
           pdf.Stream("/Im0 Do Q", false), pdf.Stream("\n/Im0 Do", false)}));
     },
     nullptr, true},
    {"/Rotate 90.0", [](PagePdf &pdf) { pdf.ImagePage(pdf.Stream(kDrawImage, false), "90.0"); },
     nullptr, true},
    {"/Rotate -270.0", [](PagePdf &pdf) { pdf.ImagePage(pdf.Stream(kDrawImage, false), "-270.0"); },
     nullptr, true},
    {"/Rotate 45.0", [](PagePdf &pdf) { pdf.ImagePage(pdf.Stream(kDrawImage, false), "45.0"); },
     "the page's /Rotate of 45.0 is not a quarter turn\n"},
};

// The PDF as MuPDF renders it at 72 dpi (a pixel a point), ink where it
// is darker than the middle grey.
Bitmap Rendered(const std::filesystem::path &dir, const std::string &pdf) {
  calstool_test::Run run = calstool_test::RunShell(
      dir, "/usr/bin/mutool draw -q -r 72 -c gray -o rendered.pgm " + pdf + " 1");
  EXPECT_EQ(run.status, 0) << run.err;
  Bitmap grey = ReadNetpbm(dir / "rendered.pgm");
  for (uint8_t &pixel : grey.pixels)
    pixel = pixel < 128 ? 1 : 0;
  return grey;
}

TEST(HostilePdfContent, EachPageIsWalkedWithinItsBudget) {
  for (const HostileCase &c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    {
      PagePdf pdf;
      c.make(pdf);
      pdf.Write(dir / "in.pdf");
    }
#ifdef _WIN32
    calstool_test::MeasuredRun measured;
    auto start = std::chrono::steady_clock::now();
    measured.run = calstool_test::RunTool(dir.path(), {"convert", "in.pdf", "out.cal"});
    measured.took = std::chrono::steady_clock::now() - start;
#else
    calstool_test::MeasuredRun measured =
        calstool_test::RunMeasured(dir.path(), {}, {"convert", "in.pdf", "out.cal"});
#endif
    const calstool_test::Run &run = measured.run;
    EXPECT_LT(measured.took, kTimeLimit);
#ifdef CALSTOOL_PEAK_CHECKED
    EXPECT_GT(measured.peak_kib, 0);
    EXPECT_LT(measured.peak_kib, kPeakLimitKib);
#endif
    if (c.says == nullptr) {
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(calstool_test::FilesIn(dir.path()),
                (std::vector<std::string>{"in.pdf", "out.cal"}));
      calstool_test::Run upright =
          calstool_test::RunTool(dir.path(), {"convert", "out.cal", "upright.pbm"});
      ASSERT_EQ(upright.status, 0) << upright.err;
      if (!c.rendered_itself) {
        PagePdf alone;
        alone.ImagePage(alone.Stream(kDrawImage, false));
        alone.Write(dir / "alone.pdf");
      }
      EXPECT_EQ(ReadNetpbm(dir / "upright.pbm"),
                Rendered(dir.path(), c.rendered_itself ? "in.pdf" : "alone.pdf"));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, std::string("calstool: in.pdf: page 1: ") + c.says);
      EXPECT_EQ(calstool_test::FilesIn(dir.path()), std::vector<std::string>{"in.pdf"});
    }
  }
}

// Each page's inline image is a stream of the PDF while the page is read:
// pages of 60 MiB images, read one after the other, are not all kept.
TEST(HostilePdfContent, InlineImagesAreNotKeptFromPageToPage) {
  TempDir dir;
  {
    PagePdf pdf;
    const std::string image =
        DeflatedRepeat("q 16 0 0 8 0 0 cm BI /W 8192 /H 61440 /CS /G /BPC 1 ID ",
                       std::string(kMiB, '\xff'), 60, "\nEI Q");
    for (int page = 0; page < 6; ++page)
      pdf.Page(pdf.Stream(image, true), PagePdf::XObjects({}));
    pdf.Write(dir / "in.pdf");
  }
#ifdef _WIN32
  calstool_test::MeasuredRun measured;
  measured.run = calstool_test::RunTool(
      dir.path(), {"convert", "--to=cal", "--out-dir=out", "-j", "1", "--quiet", "in.pdf"});
#else
  calstool_test::MeasuredRun measured = calstool_test::RunMeasured(
      dir.path(), {}, {"convert", "--to=cal", "--out-dir=out", "-j", "1", "--quiet", "in.pdf"});
#endif
  ASSERT_EQ(measured.run.status, 0) << measured.run.err;
  EXPECT_EQ(calstool_test::FilesIn(dir / "out"),
            (std::vector<std::string>{"in-001.cal", "in-002.cal", "in-003.cal", "in-004.cal",
                                      "in-005.cal", "in-006.cal"}));
#ifdef CALSTOOL_PEAK_CHECKED
  EXPECT_LT(measured.peak_kib, kPeakLimitKib);
#endif
}

} // namespace
