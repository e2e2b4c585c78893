// PDF inputs: pages that draw one image become CALS files. PDFs come from
// independent writers (libtiff's tiff2pdf, img2pdf, GDAL) and from libqpdf
// here, where each shows one feature: how an image lies on the page, its
// colour space, bits, /Decode and filters, Group 4 data copied or inverted,
// the inputs that are refused, and every page of a PDF of several.
#include "bitmap.h"
#include "cals_coded_data.h"
#include "memory_conversion.h"
#include "packed_rows.h"
#include "tool_run.h"
#include "white_page.h"

#include "codec/g4_encoder.h"
#include "conversions/convert_options.h"
#include "conversions/pdf_to_cals.h"
#include "driver/driver.h"
#include "driver/tool_error.h"
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using calstool_test::Bitmap;
using calstool_test::PatternedPage;
using calstool_test::ReadNetpbm;
using calstool_test::RunShell;
using calstool_test::RunTool;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// An image XObject as the file holds it.
struct PdfImage {
  std::string dict; // without /Type, /Subtype and /Length
  std::string data; // as coded
};

// A page: its images (drawn as /Im0, /Im1 ...), the content that draws
// them, and what lies around them.
struct PdfPage {
  std::vector<PdfImage> images;
  std::string content;
  double width = 72; // the MediaBox, in points
  double height = 72;
  int rotate = 0;
  // When not empty, the page draws one form /Fm0 whose content this is,
  // with the images as its resources and this matrix.
  std::string form_content;
  std::string form_matrix = "[1 0 0 1 0 0]";
};

std::string Reference(QPDFObjectHandle object) {
  return std::to_string(object.getObjGen().getObj()) + " " +
         std::to_string(object.getObjGen().getGen()) + " R";
}

void WritePdf(const std::filesystem::path &path, const std::vector<PdfPage> &pages,
              const std::function<void(QPDFWriter &)> &configure = {}) {
  QPDF pdf;
  pdf.emptyPDF();
  for (const PdfPage &page : pages) {
    std::string xobjects;
    for (std::size_t i = 0; i < page.images.size(); ++i) {
      std::string dict = page.images[i].dict;
      // "@profile" stands for a grey ICC profile's stream (its data is not
      // read).
      if (std::size_t at = dict.find("@profile"); at != std::string::npos) {
        QPDFObjectHandle profile = pdf.newStream("profile");
        profile.replaceDict(QPDFObjectHandle::parse("<< /N 1 >>"));
        dict.replace(at, 8, Reference(profile));
      }
      QPDFObjectHandle image = pdf.newStream(page.images[i].data);
      image.replaceDict(
          QPDFObjectHandle::parse(&pdf, "<< /Type /XObject /Subtype /Image " + dict.substr(2)));
      xobjects += "/Im" + std::to_string(i) + " " + Reference(image) + " ";
    }
    std::string resources = "<< /XObject << " + xobjects + ">> >>";
    if (!page.form_content.empty()) {
      QPDFObjectHandle form = pdf.newStream(page.form_content);
      form.replaceDict(QPDFObjectHandle::parse(
          &pdf, "<< /Type /XObject /Subtype /Form /BBox [-100 -100 1000 1000] /Matrix " +
                    page.form_matrix + " /Resources " + resources + " >>"));
      resources = "<< /XObject << /Fm0 " + Reference(form) + " >> >>";
    }
    QPDFObjectHandle contents = pdf.newStream(page.content);
    QPDFObjectHandle dict = QPDFObjectHandle::parse(
        &pdf, "<< /Type /Page /MediaBox [0 0 " + std::to_string(page.width) + " " +
                  std::to_string(page.height) + "] /Rotate " + std::to_string(page.rotate) +
                  " /Resources " + resources + " /Contents " + Reference(contents) + " >>");
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
  }
  // The streams as they are given: neither decoded nor compressed again.
  QPDFWriter writer(pdf, path.string().c_str());
  writer.setStaticID(true);
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  if (configure)
    configure(writer);
  writer.write();
}

std::string Deflated(const std::string &data) {
  std::string out;
  Pl_String sink("deflated", nullptr, out);
  Pl_Flate flate("deflate", &sink, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char *>(data.data()), data.size());
  flate.finish();
  return out;
}

std::string Packed(const Bitmap &page, bool ink_is_1) {
  std::string rows;
  for (uint32_t y = 0; y < page.height; ++y) {
    std::vector<uint8_t> row = calstool_test::PackRow(page, y);
    for (uint8_t byte : row)
      rows += static_cast<char>(ink_is_1 ? byte : ~byte);
  }
  return rows;
}

// The page in Group 4, black runs where it has ink, by the tool's encoder,
// with fill bytes after the end of the data: copied, the data keeps them;
// coded again, it does not.
std::string Group4(const Bitmap &page) {
  std::string coded;
  calstool::G4Encoder encoder(
      page.width, page.height,
      [&coded](const uint8_t *bytes, std::size_t size) {
        coded.append(reinterpret_cast<const char *>(bytes), size);
      },
      "fixture");
  for (uint32_t y = 0; y < page.height; ++y)
    encoder.WriteRow(calstool_test::PackRow(page, y).data());
  encoder.Finish();
  return coded + std::string(4, '\0');
}

// True when the CALS file's coded data is the image's as it was given (an
// inline image's data may end in the white-space before its EI).
bool CodedDataCopied(const std::filesystem::path &cals, const std::string &given) {
  std::vector<uint8_t> coded = calstool_test::ReadCals(cals).coded;
  return coded.size() >= given.size() && coded.size() <= given.size() + 1 &&
         std::equal(given.begin(), given.end(), coded.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

std::string Size(const Bitmap &page) {
  return "/Width " + std::to_string(page.width) + " /Height " + std::to_string(page.height);
}

// A Group 4 image of the page: parameters go into DecodeParms, extra into
// the dictionary.
PdfImage Group4Image(const Bitmap &page, const std::string &parameters = "",
                     const std::string &extra = "/ColorSpace /DeviceGray /BitsPerComponent 1") {
  return {"<< " + Size(page) + " " + extra + " /Filter /CCITTFaxDecode /DecodeParms << /K -1 " +
              "/Columns " + std::to_string(page.width) + " " + parameters + " >> >>",
          Group4(page)};
}

// A page the size of the image at 72 dpi that draws it once with matrix.
PdfPage OneImagePage(const PdfImage &image, const Bitmap &stored, const std::string &matrix = "") {
  PdfPage page;
  page.images = {image};
  page.width = stored.width;
  page.height = stored.height;
  page.content = "q " +
                 (matrix.empty() ? std::to_string(stored.width) + " 0 0 " +
                                       std::to_string(stored.height) + " 0 0"
                                 : matrix) +
                 " cm /Im0 Do Q";
  return page;
}

class PdfInput : public testing::Test {
protected:
  // A run of calstool: it succeeds and says nothing.
  void Ok(const calstool_test::Run &run, const std::string &what) {
    ASSERT_EQ(run.status, 0) << what << ": " << run.err;
    EXPECT_EQ(run.err, "") << what;
  }
  // A peer's run (MuPDF warns of what it lacks).
  void PeerOk(const calstool_test::Run &run, const std::string &what) {
    ASSERT_EQ(run.status, 0) << what << ": " << run.err;
  }
  // in.pdf to CALS and shown upright as a PBM file.
  Bitmap Upright(const std::vector<std::string> &options = {}) {
    std::vector<std::string> arguments = {"convert", "in.pdf"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("page.cal");
    Ok(RunTool(dir.path(), arguments), "calstool to CALS");
    Ok(RunTool(dir.path(), {"convert", "page.cal", "upright.pbm"}), "calstool to PBM");
    return ReadNetpbm(dir / "upright.pbm");
  }
  // in.pdf as MuPDF renders it at dpi, ink where it is darker than the
  // middle grey.
  Bitmap Rendered(int dpi) {
    PeerOk(RunShell(dir.path(), "/usr/bin/mutool draw -q -r " + std::to_string(dpi) +
                                    " -c gray -o rendered.pgm in.pdf 1"),
           "mutool");
    Bitmap grey = ReadNetpbm(dir / "rendered.pgm");
    for (uint8_t &pixel : grey.pixels)
      pixel = pixel < 128 ? 1 : 0;
    return grey;
  }
  TempDir dir;
};

// Group 4 TIFFs through libtiff's tiff2pdf and img2pdf: the coded bytes come
// back unchanged (as the CALS file held them, and as pdfimages extracts
// them), the pixels too, the density from the page size. An 8-bit grey
// TIFF goes through tiff2pdf's Flate image.
TEST_F(PdfInput, PeerPdfsOfTiffsReadBack) {
  const std::string sample =
      calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/drawing-a4-300dpi.cal");
  Ok(RunTool(dir.path(), {"convert", sample, "a4.tif"}), "CALS to TIFF");
  Ok(RunTool(dir.path(), {"convert", sample, "a4.pbm"}), "CALS to PBM");
  Bitmap expected = ReadNetpbm(dir / "a4.pbm");
  std::vector<uint8_t> coded = calstool_test::ReadCals(sample).coded;
  for (const char *writer :
       {"/usr/bin/tiff2pdf -o in.pdf a4.tif", "/usr/bin/python3 -m img2pdf -o in.pdf a4.tif"}) {
    SCOPED_TRACE(writer);
    PeerOk(RunShell(dir.path(), writer), "writer");
    EXPECT_EQ(Upright(), expected);
    EXPECT_EQ(calstool_test::ReadCals(dir / "page.cal").coded, coded);
    PeerOk(RunShell(dir.path(), "/usr/bin/pdfimages -ccitt in.pdf extracted"), "pdfimages");
    std::string extracted = ReadBytes(dir / "extracted-000.ccitt");
    EXPECT_EQ(std::vector<uint8_t>(extracted.begin(), extracted.end()), coded);
    calstool_test::Run info = RunTool(dir.path(), {"info", "page.cal"});
    EXPECT_NE(info.out.find("density:     300 dpi"), std::string::npos) << info.out;
  }
  Upright({"--dpi=150"});
  calstool_test::Run info = RunTool(dir.path(), {"info", "page.cal"});
  EXPECT_NE(info.out.find("density:     150 dpi"), std::string::npos) << info.out;

  Bitmap stored = PatternedPage(203, 117, 3);
  calstool_test::WriteNetpbm(dir / "stored.pbm", stored);
  PeerOk(RunShell(dir.path(), "/usr/bin/convert stored.pbm -depth 8 -type Grayscale grey.tif && "
                              "/usr/bin/tiff2pdf -z -o in.pdf grey.tif"),
         "tiff2pdf of a grey TIFF");
  EXPECT_EQ(Upright(), stored);
}

// GDAL's PDF of a CALS file holds an 8-bit palette image in Flate.
TEST_F(PdfInput, GdalPdfOfCalsHasTheSamePixels) {
  // The peer is a Linux program: it takes the Linux path, also under Wine.
  const std::string sample = std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal";
  Ok(RunTool(dir.path(), {"convert", calstool_test::SourcePath(sample), "expected.pbm"}),
     "CALS to PBM");
  PeerOk(RunShell(dir.path(),
                  "/usr/bin/gdal_translate -q -of PDF " + calstool_test::Quote(sample) + " in.pdf"),
         "GDAL");
  calstool_test::Run list = RunShell(dir.path(), "/usr/bin/pdfimages -list in.pdf");
  EXPECT_NE(list.out.find("index"), std::string::npos) << list.out;
  EXPECT_EQ(Upright(), ReadNetpbm(dir / "expected.pbm"));
}

// Every way an image matrix and /Rotate can lay an image on a page, also
// inside a form with its own matrix: the CALS page shows upright as MuPDF
// renders the PDF. Group 4 data is copied only when nothing is mirrored.
TEST_F(PdfInput, EveryLayoutShowsAsMuPdfRendersIt) {
  Bitmap stored = PatternedPage(45, 29, 5);
  const std::string w = std::to_string(stored.width), h = std::to_string(stored.height);
  // Matrices that put the 45 x 29 unit square on a page of 45 x 29 or 29 x 45.
  const std::pair<const char *, bool> matrices[] = {
      {"45 0 0 29 0 0", false},     {"-45 0 0 29 45 0", false},  {"45 0 0 -29 0 29", false},
      {"-45 0 0 -29 45 29", false}, {"0 45 29 0 0 0", true},     {"0 -45 29 0 0 45", true},
      {"0 45 -29 0 29 0", true},    {"0 -45 -29 0 29 45", true},
  };
  for (const auto &[matrix, across] : matrices)
    for (int rotate : {0, 90, 270})
      for (bool in_form : {false, true}) {
        SCOPED_TRACE(std::string(matrix) + ", /Rotate " + std::to_string(rotate) +
                     (in_form ? ", in a form" : ""));
        PdfPage page = OneImagePage(Group4Image(stored), stored, matrix);
        if (across)
          std::swap(page.width, page.height);
        if (in_form) {
          // The form's matrix moves it; the page's content moves it back.
          page.form_content = page.content;
          page.form_matrix = "[1 0 0 1 10 5]";
          page.content = "1 0 0 1 -10 -5 cm /Fm0 Do";
        }
        page.rotate = rotate;
        WritePdf(dir / "in.pdf", {page});
        EXPECT_EQ(Upright(), Rendered(72));
      }
}

// The header's rotation comes from the layout; --rotate stores the page
// turned so that it still shows upright.
TEST_F(PdfInput, RotateOptionKeepsThePageUpright) {
  Bitmap stored = PatternedPage(45, 29, 6);
  PdfPage page = OneImagePage(Group4Image(stored), stored, "0 -45 -29 0 29 45");
  std::swap(page.width, page.height);
  WritePdf(dir / "in.pdf", {page});
  Bitmap expected = Rendered(72);
  for (const char *rotate : {"--rotate=0", "--rotate=90", "--rotate=180", "--rotate=270"}) {
    SCOPED_TRACE(rotate);
    EXPECT_EQ(Upright({rotate}), expected);
  }
}

// An inline image, in the content with its abbreviated names, is read as
// an image XObject would be: Group 4 data copied, others decoded.
TEST_F(PdfInput, InlineImagesAreRead) {
  Bitmap page = PatternedPage(40, 24, 12);
  std::string coded = Group4(page);
  ASSERT_EQ(coded.find("EI"), std::string::npos); // the data ends only at its EI
  std::string hex;
  for (unsigned char byte : Packed(page, false)) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  const std::string size = "/W 40 /H 24 ";
  const std::pair<std::string, bool> images[] = {
      {"BI " + size + "/CS /G /BPC 1 /F /CCF /DP << /K -1 /Columns 40 >> ID " + coded + " EI",
       true},
      {"BI " + size + "/CS /G /BPC 1 /F /AHx ID " + hex + "> EI", false},
  };
  for (const auto &[image, copied] : images) {
    SCOPED_TRACE(copied ? "Group 4" : "ASCII hex");
    PdfPage one;
    one.width = page.width;
    one.height = page.height;
    one.content = "q 40 0 0 24 0 0 cm " + image + " Q";
    WritePdf(dir / "in.pdf", {one});
    EXPECT_EQ(Upright(), page);
    EXPECT_EQ(CodedDataCopied(dir / "page.cal", coded), copied);
  }
}

struct ImageCase {
  const char *label;
  std::function<PdfImage(const Bitmap &)> make;
};

// Grey levels for ink and paper, varied with the place so that levels on
// both sides of the middle occur: n-bit samples, 0 black.
uint32_t Level(bool ink, int bits, uint32_t x, uint32_t y) {
  uint32_t top = (1u << bits) - 1, half = (top + 1) / 2;
  return ink ? (x * 7 + y * 3) % half : half + (x * 5 + y * 11) % (top + 1 - half);
}

std::string Samples(const Bitmap &page, int bits, int components,
                    const std::function<uint32_t(bool, uint32_t, uint32_t, int)> &sample) {
  std::string data;
  for (uint32_t y = 0; y < page.height; ++y) {
    std::vector<uint8_t> row((std::size_t(page.width) * components * bits + 7) / 8);
    for (uint32_t x = 0; x < page.width; ++x)
      for (int k = 0; k < components; ++k) {
        uint32_t value = sample(page.at(x, y) != 0, x, y, k);
        std::size_t index = std::size_t(x) * components + k;
        if (bits == 16) {
          row[index * 2] = static_cast<uint8_t>(value >> 8);
          row[index * 2 + 1] = static_cast<uint8_t>(value);
        } else {
          std::size_t bit = index * bits;
          row[bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
        }
      }
    data.append(row.begin(), row.end());
  }
  return data;
}

PdfImage GreyImage(const Bitmap &page, int bits, const std::string &extra = "") {
  return {"<< " + Size(page) + " /ColorSpace /DeviceGray /BitsPerComponent " +
              std::to_string(bits) + " /Filter /FlateDecode " + extra + " >>",
          Deflated(Samples(page, bits, 1, [bits](bool ink, uint32_t x, uint32_t y, int) {
            return Level(ink, bits, x, y);
          }))};
}

// Colour spaces, sample sizes, /Decode arrays and filters: the image's
// pixels are decoded, made grey and thresholded.
TEST_F(PdfInput, DecodedImagesAreThresholded) {
  const ImageCase cases[] = {
      {"1-bit grey", [](const Bitmap &p) { return GreyImage(p, 1); }},
      {"2-bit grey", [](const Bitmap &p) { return GreyImage(p, 2); }},
      {"4-bit grey", [](const Bitmap &p) { return GreyImage(p, 4); }},
      {"8-bit grey", [](const Bitmap &p) { return GreyImage(p, 8); }},
      {"16-bit grey", [](const Bitmap &p) { return GreyImage(p, 16); }},
      {"8-bit grey, Decode [1 0] on inverted samples",
       [](const Bitmap &p) {
         return PdfImage{"<< " + Size(p) +
                             " /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0] >>",
                         Samples(p, 8, 1, [](bool ink, uint32_t x, uint32_t y, int) {
                           return 255 - Level(ink, 8, x, y);
                         })};
       }},
      {"1-bit, uncompressed, Decode [1 0]",
       [](const Bitmap &p) {
         return PdfImage{"<< " + Size(p) +
                             " /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] >>",
                         Packed(p, true)};
       }},
      {"image mask",
       [](const Bitmap &p) {
         return PdfImage{"<< " + Size(p) + " /ImageMask true >>", Packed(p, false)};
       }},
      {"RGB, PDF's grey weights",
       [](const Bitmap &p) {
         // Ink: red, blue, and a green that is dark by PDF's weights (0.59 G);
         // paper: green, yellow, cyan.
         static const uint8_t kInk[3][3] = {{255, 0, 0}, {0, 0, 255}, {0, 200, 0}};
         static const uint8_t kPaper[3][3] = {{0, 255, 0}, {255, 255, 0}, {0, 255, 255}};
         return PdfImage{"<< " + Size(p) +
                             " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode >>",
                         Deflated(Samples(p, 8, 3, [](bool ink, uint32_t x, uint32_t y, int k) {
                           return uint32_t{(ink ? kInk : kPaper)[(x + y) % 3][k]};
                         }))};
       }},
      {"CMYK",
       [](const Bitmap &p) {
         static const uint8_t kInk[2][4] = {{0, 0, 0, 255}, {255, 255, 0, 0}};
         static const uint8_t kPaper[2][4] = {{0, 0, 0, 0}, {0, 0, 255, 0}};
         return PdfImage{"<< " + Size(p) + " /ColorSpace /DeviceCMYK /BitsPerComponent 8 >>",
                         Samples(p, 8, 4, [](bool ink, uint32_t x, uint32_t y, int k) {
                           return uint32_t{(ink ? kInk : kPaper)[(x + y) % 2][k]};
                         })};
       }},
      {"2-bit palette over RGB, as a hex string, in ASCIIHex and Flate",
       [](const Bitmap &p) {
         std::string flate = Deflated(Samples(p, 2, 1, [](bool ink, uint32_t x, uint32_t, int) {
           return (ink ? 0u : 1u) + 2 * (x % 2); // black, white, red, green
         }));
         std::string hex;
         for (unsigned char byte : flate) {
           static const char kDigits[] = "0123456789abcdef";
           hex += kDigits[byte >> 4];
           hex += kDigits[byte & 15];
         }
         return PdfImage{"<< " + Size(p) +
                             " /ColorSpace [/Indexed /DeviceRGB 3 <000000ffffffff000000ff00>] "
                             "/BitsPerComponent 2 /Filter [/ASCIIHexDecode /FlateDecode] >>",
                         hex + ">"};
       }},
      {"8-bit grey, Flate with a PNG predictor",
       [](const Bitmap &p) {
         std::string rows;
         for (uint32_t y = 0; y < p.height; ++y) {
           rows += '\0'; // the row's PNG filter: none
           for (uint32_t x = 0; x < p.width; ++x)
             rows += static_cast<char>(Level(p.at(x, y) != 0, 8, x, y));
         }
         return PdfImage{"<< " + Size(p) +
                             " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
                             "/DecodeParms << /Predictor 15 /Columns " +
                             std::to_string(p.width) + " >> >>",
                         Deflated(rows)};
       }},
      {"ICC-based grey",
       [](const Bitmap &p) {
         PdfImage image = GreyImage(p, 8);
         image.dict.replace(image.dict.find("/DeviceGray"), 11, "[/ICCBased @profile]");
         return image;
       }},
  };
  Bitmap page = PatternedPage(45, 29, 8);
  for (const ImageCase &c : cases) {
    SCOPED_TRACE(c.label);
    PdfImage image = c.make(page);
    WritePdf(dir / "in.pdf", {OneImagePage(image, page)});
    EXPECT_EQ(Upright(), page);
  }
}

// A JPEG of blocks far from the middle grey, so that its loss cannot move
// a pixel across the threshold.
TEST_F(PdfInput, JpegImagesAreDecoded) {
  Bitmap blocks{64, 40, {}};
  for (uint32_t y = 0; y < blocks.height; ++y)
    for (uint32_t x = 0; x < blocks.width; ++x)
      blocks.pixels.push_back(((x / 8) * 3 + (y / 8) * 5) % 7 < 3 ? 1 : 0);
  Bitmap grey = blocks;
  for (uint8_t &pixel : grey.pixels)
    pixel = pixel != 0 ? 20 : 235;
  calstool_test::WriteNetpbm(dir / "blocks.pgm", grey, true);
  PeerOk(RunShell(dir.path(), "/usr/bin/convert blocks.pgm -quality 95 blocks.jpg"), "JPEG");
  WritePdf(dir / "in.pdf",
           {OneImagePage({"<< " + Size(blocks) +
                              " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode >>",
                          ReadBytes(dir / "blocks.jpg")},
                         blocks)});
  EXPECT_EQ(Upright(), blocks);
}

// BlackIs1 and /Decode say whether the black runs of Group 4 data are ink:
// when they are, the coded bytes are copied; else the page is inverted and
// coded again. MuPDF's rendering is the oracle for which they are.
TEST_F(PdfInput, Group4IsCopiedOnlyWhenBlackRunsAreInk) {
  Bitmap page = PatternedPage(61, 37, 4);
  const struct {
    const char *label;
    PdfImage image;
    bool copied;
  } cases[] = {
      {"plain", Group4Image(page), true},
      {"BlackIs1", Group4Image(page, "/BlackIs1 true"), false},
      {"BlackIs1, Decode [1 0]",
       Group4Image(page, "/BlackIs1 true",
                   "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]"),
       true},
      {"Decode [1 0]",
       Group4Image(page, "", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]"), false},
      {"image mask", Group4Image(page, "", "/ImageMask true"), true},
      {"image mask, BlackIs1", Group4Image(page, "/BlackIs1 true", "/ImageMask true"), false},
      {"palette of white and black",
       Group4Image(page, "", "/ColorSpace [/Indexed /DeviceGray 1 <ff00>] /BitsPerComponent 1"),
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    WritePdf(dir / "in.pdf", {OneImagePage(c.image, page)});
    Bitmap shown = Rendered(72);
    EXPECT_EQ(Upright(), shown);
    EXPECT_EQ(CodedDataCopied(dir / "page.cal", c.image.data), c.copied);
  }
}

// A PDF encrypted with an owner password only opens without one: its
// streams are decrypted, the Group 4 bytes (copied as they were before
// encryption) as well as the decoded images.
TEST_F(PdfInput, EncryptedWithoutAUserPasswordIsRead) {
  Bitmap page = PatternedPage(61, 37, 7);
  const std::pair<PdfImage, bool> images[] = {{Group4Image(page), true},
                                              {GreyImage(page, 8), false}};
  for (const auto &[image, copied] : images) {
    SCOPED_TRACE(image.dict);
    WritePdf(dir / "in.pdf", {OneImagePage(image, page)}, [](QPDFWriter &writer) {
      writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, true,
                                       qpdf_r3p_full, true);
    });
#ifdef __SANITIZE_ADDRESS__
    // Decrypting, libqpdf has GnuTLS make its thread-local state, which
    // the PDF module brought in with dlopen; this toolchain's
    // LeakSanitizer now and then faults scanning such storage at exit
    // ("Tracer caught signal 11"). This run alone goes without the exit's
    // leak scan; the other PDF tests scan the same code.
    Ok(calstool_test::RunShell(dir.path(), "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " +
                                               calstool_test::Quote(CALSTOOL_PATH) +
                                               " convert in.pdf page.cal"),
       "calstool to CALS");
    Ok(RunTool(dir.path(), {"convert", "page.cal", "upright.pbm"}), "calstool to PBM");
    EXPECT_EQ(ReadNetpbm(dir / "upright.pbm"), page);
#else
    EXPECT_EQ(Upright(), page);
#endif
    EXPECT_EQ(CodedDataCopied(dir / "page.cal", image.data), copied);
  }
}

struct BadPdf {
  const char *label;
  std::function<void(const std::filesystem::path &)> make;
  const char *says; // the error line after "calstool: in.pdf: "
};

PdfPage SmallPage() {
  Bitmap page = PatternedPage(16, 8, 2);
  return OneImagePage(Group4Image(page), page);
}

// Each refused PDF gives one line naming the file (and the page), exit
// status 1, no output, and an output that was there stays untouched.
TEST_F(PdfInput, RefusedInputsGiveOneLineAndLeaveTheOutput) {
  auto with = [](std::function<void(PdfPage &)> change) {
    return [change](const std::filesystem::path &path) {
      PdfPage page = SmallPage();
      change(page);
      WritePdf(path, {page});
    };
  };
  const BadPdf cases[] = {
      {"a text-only page", with([](PdfPage &p) {
         p.images.clear();
         p.content = "BT /F1 12 Tf 0 0 Td (text) Tj ET";
       }),
       "page 1: the page draws no image\n"},
      {"two images", with([](PdfPage &p) {
         p.images.push_back(p.images.front());
         p.content += " q 16 0 0 8 0 0 cm /Im1 Do Q";
       }),
       "page 1: the page draws more than one image; a CALS file holds one\n"},
      {"one image drawn twice", with([](PdfPage &p) { p.content += " " + p.content; }),
       "page 1: the page draws more than one image; a CALS file holds one\n"},
      {"two inline images", with([](PdfPage &p) {
         p.images.clear();
         p.content = "q 8 0 0 8 0 0 cm BI /W 8 /H 1 /CS /G /BPC 8 ID 01234567 EI Q "
                     "q 8 0 0 8 0 0 cm BI /W 8 /H 1 /CS /G /BPC 8 ID 01234567 EI Q";
       }),
       "page 1: the page draws more than one image; a CALS file holds one\n"},
      {"JBIG2", with([](PdfPage &p) {
         p.images[0].dict = "<< /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                            "/Filter /JBIG2Decode >>";
       }),
       "page 1: the page's image is JBIG2 coded (not supported)\n"},
      {"JPEG 2000",
       with([](PdfPage &p) { p.images[0].dict = "<< /Width 16 /Height 8 /Filter /JPXDecode >>"; }),
       "page 1: the page's image is JPEG 2000 coded (not supported)\n"},
      {"Group 3", with([](PdfPage &p) {
         p.images[0].dict.replace(p.images[0].dict.find("/K -1"), 5, "/K 0");
       }),
       "page 1: the page's fax image is Group 3 coded (only Group 4 is read)\n"},
      {"damaged Group 4 data", with([](PdfPage &p) { p.images[0].data.resize(3); }),
       "page 1: the coded data is damaged or cut short at row 1 of 8"},
      {"Flate data cut short", with([](PdfPage &p) {
         p.images[0] = GreyImage(PatternedPage(16, 8, 2), 8);
         p.images[0].data.resize(p.images[0].data.size() / 2);
       }),
       "page 1: the page's image data is damaged or cut short after row "},
      {"a JPEG of another size than its image", with([](PdfPage &p) {
         // A frame header of 64 x 40 grey pixels and nothing after it.
         p.images[0] = {"<< /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                        "/Filter /DCTDecode >>",
                        std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x28\x00\x40\x01"
                                    "\x01\x11\x00\xFF\xD9",
                                    17)};
       }),
       "page 1: the page's JPEG image data is 64 x 40 pixels of 1 component(s), not the "
       "image's 16 x 8 of 1\n"},
      {"a huge progressive JPEG", with([](PdfPage &p) {
         p.images[0] = {"<< /Width 30000 /Height 30000 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8 /Filter /DCTDecode >>",
                        std::string("\xFF\xD8\xFF\xC2\x00\x0B\x08\x75\x30\x75\x30\x01"
                                    "\x01\x11\x00\xFF\xD9",
                                    17)};
       }),
       "page 1: the page's progressive JPEG image would take 1716 MiB to decode (at most 1024 "
       "MiB)\n"},
      {"a page larger than --max-pixels", with([](PdfPage &p) {
         p.images[0] = {"<< /Width 100000 /Height 100000 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8 /Filter /FlateDecode >>",
                        Deflated(std::string(1000, '\0'))};
       }),
       "page 1: the page is 100000 x 100000 = 10000000000 pixels, over the limit of "},
      {"an image drawn at a slant",
       with([](PdfPage &p) { p.content = "16 8 -8 16 0 0 cm /Im0 Do"; }),
       "page 1: the page's image is drawn at a slant or with no size"},
      {"a PDF of two pages",
       [](const std::filesystem::path &path) {
         WritePdf(path, {SmallPage(), SmallPage()});
       },
       "the PDF has 2 pages; give --to cal --out-dir DIR to write a CALS file for each\n"},
      {"an encrypted PDF",
       [](const std::filesystem::path &path) {
         WritePdf(path, {SmallPage()}, [](QPDFWriter &writer) {
           writer.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true,
                                            qpdf_r3p_full, true);
         });
       },
       "the PDF is encrypted and needs a password (not supported)\n"},
      {"a PDF cut short",
       [](const std::filesystem::path &path) {
         WritePdf(path, {SmallPage()});
         std::string bytes = ReadBytes(path);
         WriteBytes(path, bytes.substr(0, bytes.size() * 2 / 3));
       },
       "the PDF is cut short (it does not end with %%EOF)\n"},
      {"not a PDF",
       [](const std::filesystem::path &path) { WriteBytes(path, "GIF89a and then some\n"); },
       "not a PDF file (it does not begin with %PDF-)\n"},
      {"a damaged cross-reference",
       [](const std::filesystem::path &path) {
         WriteBytes(path, "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R "
                          ">>\nstartxref\n999999\n%%EOF\n");
       },
       "the PDF "},
  };
  for (const BadPdf &c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (existing ? ", over an output" : ""));
      TempDir run_dir;
      c.make(run_dir / "in.pdf");
      if (existing)
        WriteBytes(run_dir / "out.cal", "keep me");
      calstool_test::Run run = RunTool(run_dir.path(), {"convert", "in.pdf", "out.cal"});
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.err.rfind(std::string("calstool: in.pdf: ") + c.says, 0), 0u) << run.err;
      std::vector<std::string> files = {"in.pdf"};
      if (existing) {
        files.push_back("out.cal");
        EXPECT_EQ(ReadBytes(run_dir / "out.cal"), "keep me");
      }
      EXPECT_EQ(calstool_test::FilesIn(run_dir.path()), files);
    }
  }
}

// The lines of calstool's info about a CALS file that hold its numbers.
std::string HeaderNumbers(const std::filesystem::path &dir, const std::string &cals) {
  calstool_test::Run info = RunTool(dir, {"info", cals});
  std::string numbers;
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);)
    for (const char *key : {"  width:", "  height:", "  rotation:", "  layout:", "  density:"})
      if (line.rfind(key, 0) == 0)
        numbers += line + "\n";
  return numbers;
}

// calstool's own PDF back to CALS: the coded bytes and the header's numbers
// come back unchanged, for the samples, every turn, and a sheet so long
// that its PDF page is drawn in larger units; a mirrored page comes back
// with the same turn, its pixels mirrored back.
TEST_F(PdfInput, CalstoolsPdfComesBackUnchanged) {
  std::vector<std::string> pages = {
      calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/drawing-a4-300dpi.cal"),
      calstool_test::SourcePath(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal")};
  WriteBytes(dir / "long.cal", calstool_test::WhitePageCals(80000, 16));
  pages.push_back("long.cal");
  calstool_test::WriteNetpbm(dir / "stored.pbm", PatternedPage(37, 23, 2));
  for (int rotate : {0, 90, 180, 270}) {
    std::string name = "turned-" + std::to_string(rotate) + ".cal";
    Ok(RunTool(dir.path(), {"convert", "stored.pbm", "--rotate=" + std::to_string(rotate), name}),
       "PBM to CALS");
    pages.push_back(name);
  }
  for (const std::string &page : pages) {
    SCOPED_TRACE(page);
    Ok(RunTool(dir.path(), {"convert", page, "in.pdf"}), "CALS to PDF");
    Ok(RunTool(dir.path(), {"convert", "in.pdf", "back.cal"}), "PDF to CALS");
    EXPECT_EQ(calstool_test::ReadCals(dir / "back.cal").coded,
              calstool_test::ReadCals(std::filesystem::path(page).is_absolute()
                                          ? std::filesystem::path(page)
                                          : dir / page)
                  .coded);
    EXPECT_EQ(HeaderNumbers(dir.path(), "back.cal"), HeaderNumbers(dir.path(), page));
  }

  // rorient "090,090": turned a quarter and mirrored, by the relative rule.
  std::string mirrored = test_support::ReadBytes(dir / "turned-90.cal");
  std::size_t at = mirrored.find("rorient: 090,270");
  ASSERT_NE(at, std::string::npos);
  mirrored.replace(at, 16, "rorient: 090,090");
  WriteBytes(dir / "mirrored.cal", mirrored);
  Ok(RunTool(dir.path(), {"convert", "mirrored.cal", "expected.pbm"}), "CALS to PBM");
  Ok(RunTool(dir.path(), {"convert", "mirrored.cal", "copy.cal"}), "CALS to CALS");
  Ok(RunTool(dir.path(), {"convert", "mirrored.cal", "in.pdf"}), "CALS to PDF");
  EXPECT_EQ(Upright(), ReadNetpbm(dir / "expected.pbm"));
  // As calstool copies a mirrored CALS page: the rows mirrored back, with
  // the layout's turn.
  EXPECT_EQ(HeaderNumbers(dir.path(), "page.cal"), HeaderNumbers(dir.path(), "copy.cal"));
  EXPECT_EQ(calstool_test::ReadCals(dir / "page.cal").coded,
            calstool_test::ReadCals(dir / "copy.cal").coded);
}

calstool::ConvertOptions ConvertLine() { return calstool::ConvertOptions(); }

// Every page to its own file: a page that fails is told and the others are
// written; an output there already is skipped with keep_existing.
TEST(PdfPages, EachPageGetsItsOwnFile) {
  TempDir dir;
  Bitmap first = PatternedPage(16, 8, 1), third = PatternedPage(20, 12, 3);
  PdfPage blank;
  blank.content = "0 0 10 10 re f";
  WritePdf(dir / "in.pdf", {OneImagePage(Group4Image(first), first), blank,
                            OneImagePage(GreyImage(third, 8), third)});
  const calstool::Driver &driver = calstool::Driver::Get();
  std::string in = (dir / "in.pdf").string(), stem = (dir / "in").string();

  std::vector<calstool::PageOutcome> outcomes =
      calstool::PdfPagesToCals(driver, ConvertLine(), in, stem, false);
  ASSERT_EQ(outcomes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(outcomes[i].page, i + 1);
    EXPECT_EQ(outcomes[i].output, stem + "-00" + std::to_string(i + 1) + ".cal");
    EXPECT_FALSE(outcomes[i].skipped);
  }
  EXPECT_EQ(outcomes[0].error, "");
  EXPECT_EQ(outcomes[1].error, in + ": page 2: the page draws no image");
  EXPECT_EQ(outcomes[2].error, "");
  EXPECT_EQ(calstool_test::FilesIn(dir.path()),
            (std::vector<std::string>{"in-001.cal", "in-003.cal", "in.pdf"}));
  calstool_test::Convert(stem + "-003.cal", (dir / "third.pbm").string());
  EXPECT_EQ(ReadNetpbm(dir / "third.pbm"), third);

  WriteBytes(dir / "in-001.cal", "keep me");
  outcomes = calstool::PdfPagesToCals(driver, ConvertLine(), in, stem, true);
  EXPECT_TRUE(outcomes[0].skipped);
  EXPECT_EQ(ReadBytes(dir / "in-001.cal"), "keep me");
  EXPECT_EQ(outcomes[1].error, in + ": page 2: the page draws no image");
  EXPECT_TRUE(outcomes[2].skipped);

  // A file that is no PDF fails as a whole.
  WriteBytes(dir / "bad.pdf", "not a PDF");
  EXPECT_THROW(calstool::PdfPagesToCals(driver, ConvertLine(), (dir / "bad.pdf").string(),
                                        (dir / "bad").string(), false),
               calstool::ToolError);
}

// Workers of a many-file run read PDFs at the same time, each with its own
// document: every page comes out as one worker alone writes it.
TEST(PdfPages, ManyWorkersAtOnce) {
  TempDir dir;
  Bitmap page = PatternedPage(70, 50, 11);
  WritePdf(dir / "in.pdf", {OneImagePage(Group4Image(page), page),
                            OneImagePage(GreyImage(page, 8), page),
                            OneImagePage(Group4Image(page, "/BlackIs1 true"), page)});
  const calstool::Driver &driver = calstool::Driver::Get();
  std::string in = (dir / "in.pdf").string();
  calstool::PdfPagesToCals(driver, ConvertLine(), in, (dir / "alone").string(), false);
  constexpr int kWorkers = 8;
  std::vector<std::vector<calstool::PageOutcome>> outcomes(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      outcomes[w] = calstool::PdfPagesToCals(driver, ConvertLine(), in,
                                             (dir / ("worker" + std::to_string(w))).string(), false);
    });
  for (std::thread &worker : workers)
    worker.join();
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_EQ(outcomes[w].size(), 3u);
    for (const calstool::PageOutcome &outcome : outcomes[w]) {
      EXPECT_EQ(outcome.error, "");
      std::string alone = (dir / ("alone-00" + std::to_string(outcome.page) + ".cal")).string();
      EXPECT_EQ(ReadBytes(outcome.output), ReadBytes(alone)) << outcome.output;
    }
  }
}

// A PDF that a host put in memory converts in-process like a file.
TEST(PdfPages, MemoryNamesAreRead) {
  TempDir dir;
  Bitmap page = PatternedPage(30, 20, 9);
  WritePdf(dir / "in.pdf", {OneImagePage(Group4Image(page), page)});
  std::string pdf = ReadBytes(dir / "in.pdf");
  ASSERT_EQ(ZidedorPut("mem:in.pdf", pdf.data(), static_cast<int32_t>(pdf.size())), 0);
  calstool_test::Convert("mem:in.pdf", "mem:out.cal");
  calstool_test::Convert("mem:out.cal", (dir / "out.pbm").string());
  EXPECT_EQ(ReadNetpbm(dir / "out.pbm"), page);
}

} // namespace
