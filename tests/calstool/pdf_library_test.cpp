// The PDF library calstool is built with, at work in this process: Debian's
// natively, and under Wine the static cross build of scripts/windows-codecs
// with its native crypto, libjpeg and zlib. It writes a page whose image
// holds a drawing's Group 4 data as it is, plainly and encrypted, and reads
// the coded bytes back unchanged; Debian's own qpdf checks every file it
// writes. It also decodes a DCT image through its libjpeg.
#include "temp_dir.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using calstool_test::RunShell;

// A sample drawing's Group 4 data (what follows its 2048-byte header) and
// the size that its rpelcnt record gives.
struct CodedPage {
  std::string bytes;
  int width = 0;
  int height = 0;
};

CodedPage SamplePage() {
  constexpr std::size_t kHeaderSize = 2048;
  std::string file = test_support::ReadBytes(RUZ_SAMPLES_DIR "/drawing-a4-300dpi.cal");
  CodedPage page;
  std::size_t record = file.find("rpelcnt:");
  if (file.size() > kHeaderSize && record < kHeaderSize) {
    std::sscanf(file.c_str() + record + 8, " %d,%d", &page.width, &page.height);
    page.bytes = file.substr(kHeaderSize);
  }
  return page;
}

std::string Bytes(const std::shared_ptr<Buffer> &buffer) {
  return std::string(reinterpret_cast<const char *>(buffer->getBuffer()), buffer->getSize());
}

// A one-page PDF that draws the page as one image, its coded bytes as the
// image's stream under CCITTFaxDecode. With passwords, encrypted with
// AES-256; object streams either way, so that zlib codes the objects.
void WritePagePdf(const CodedPage &page, const std::string &path,
                  const std::string &user_password, const std::string &owner_password) {
  const std::string width = std::to_string(page.width);
  const std::string height = std::to_string(page.height);
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
  image.replaceStreamData(
      page.bytes, QPDFObjectHandle::newName("/CCITTFaxDecode"),
      QPDFObjectHandle::parse("<< /K -1 /Columns " + width + " /Rows " + height +
                              " /BlackIs1 true >>"));
  QPDFObjectHandle image_dict = image.getDict();
  image_dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  image_dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  image_dict.replaceKey("/Width", QPDFObjectHandle::newInteger(page.width));
  image_dict.replaceKey("/Height", QPDFObjectHandle::newInteger(page.height));
  image_dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(1));
  image_dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));

  QPDFObjectHandle contents = QPDFObjectHandle::newStream(
      &pdf, "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n");
  QPDFObjectHandle page_object = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Page /MediaBox [0 0 " + width + " " + height + "] >>"));
  page_object.replaceKey("/Contents", contents);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle images = QPDFObjectHandle::newDictionary();
  images.replaceKey("/Im0", image);
  resources.replaceKey("/XObject", images);
  page_object.replaceKey("/Resources", resources);
  QPDFPageDocumentHelper(pdf).addPage(page_object, false);

  QPDFWriter writer(pdf, path.c_str());
  writer.setObjectStreamMode(qpdf_o_generate);
  if (!user_password.empty())
    writer.setR6EncryptionParameters(user_password.c_str(), owner_password.c_str(), true, true,
                                     true, true, true, true, qpdf_r3p_full, true);
  writer.write();
}

struct Protection {
  const char *name;
  std::string user_password;
  std::string owner_password;
};

TEST(PdfLibrary, WritesAndReadsBackGroup4DataUnchanged) {
  const CodedPage page = SamplePage();
  ASSERT_GT(page.width, 0);
  ASSERT_GT(page.height, 0);
  ASSERT_FALSE(page.bytes.empty());
  const Protection cases[] = {
      {"plain", "", ""},
      {"AES-256", "reader", "owner"},
  };
  for (const Protection &protection : cases) {
    SCOPED_TRACE(protection.name);
    test_support::TempDir dir;
    const std::string path = (dir / "page.pdf").string();
    WritePagePdf(page, path, protection.user_password, protection.owner_password);

    QPDF pdf;
    pdf.processFile(path.c_str(), protection.user_password.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    std::map<std::string, QPDFObjectHandle> images = pages[0].getImages();
    ASSERT_EQ(images.size(), 1u);
    QPDFObjectHandle image = images.begin()->second;
    EXPECT_EQ(image.getDict().getKey("/Filter").getName(), "/CCITTFaxDecode");
    EXPECT_EQ(image.getDict().getKey("/DecodeParms").getKey("/K").getIntValue(), -1);
    EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), page.width);
    EXPECT_TRUE(Bytes(image.getRawStreamData()) == page.bytes)
        << "the image's stream differs from the coded data";

    std::string check = "/usr/bin/qpdf --check page.pdf";
    if (!protection.user_password.empty()) {
      check += " --password=" + protection.user_password;
      QPDF locked;
      try {
        locked.processFile(path.c_str());
        ADD_FAILURE() << "opened without its password";
      } catch (const QPDFExc &error) {
        EXPECT_EQ(error.getErrorCode(), qpdf_e_password) << error.what();
      }
    }
    calstool_test::Run run = RunShell(dir.path(), check);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("No syntax or stream encoding errors found"), std::string::npos)
        << run.out;
    if (!protection.user_password.empty()) {
      EXPECT_NE(run.out.find("R = 6"), std::string::npos) << run.out;
    }
  }
}

TEST(PdfLibrary, DecodesDctImagesThroughItsJpegLibrary) {
  // A flat grey square, which JPEG codes without loss.
  constexpr int kSide = 16;
  const std::string grey(kSide * kSide, '\x80');
  Pl_Buffer coded("coded");
  Pl_DCT encoder("encoder", &coded, kSide, kSide, 1, JCS_GRAYSCALE);
  encoder.write(reinterpret_cast<const unsigned char *>(grey.data()), grey.size());
  encoder.finish();
  const std::string jpeg = Bytes(coded.getBufferSharedPointer());
  ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "no JPEG start of image";

  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
  image.replaceStreamData(jpeg, QPDFObjectHandle::newName("/DCTDecode"),
                          QPDFObjectHandle::newNull());
  EXPECT_TRUE(Bytes(image.getStreamData(qpdf_dl_all)) == grey);
}

} // namespace
