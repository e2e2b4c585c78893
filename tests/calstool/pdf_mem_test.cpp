// CALS pages put in memory by a host, converted to a PDF in memory with
// calstool's own functions: the inputs are read twice (checked, then
// copied) through the memory stream driver and the output is written
// there, or not at all when a page is damaged. So too a TIFF of several
// pages, which libtiff reads back as it links its directories.
#include "driver/tool_error.h"
#include "memory_conversion.h"
#include "temp_dir.h" // ReadBytes
#include "zidedor/zidedor.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using calstool_test::FromMemory;

void Put(const std::string &name, const std::string &bytes) {
  ASSERT_EQ(ZidedorPut(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())), 0);
}

void ToDocument(const std::vector<std::string> &inputs, const std::string &out) {
  calstool::ConvertFile(calstool::Driver::Get(), calstool::ConvertOptions(), inputs, out);
}

TEST(PdfMem, PagesInMemoryBecomeAPdfInMemory) {
  std::vector<std::string> samples;
  for (const char *file : {"floor-plan-gdal.cal", "drawing-a4-300dpi.cal"})
    samples.push_back(test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/" + file));
  Put("mem:plan.cal", samples[0]);
  Put("mem:a4.cal", samples[1]);
  ToDocument({"mem:plan.cal", "mem:a4.cal"}, "mem:set.pdf");

  std::string pdf = FromMemory("mem:set.pdf");
  QPDF reader;
  reader.processMemoryFile("set.pdf", pdf.data(), pdf.size());
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(reader).getAllPages();
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::map<std::string, QPDFObjectHandle> images = pages[i].getImages();
    ASSERT_EQ(images.size(), 1u) << i;
    std::shared_ptr<Buffer> coded = images.begin()->second.getRawStreamData();
    EXPECT_TRUE(std::string(reinterpret_cast<const char *>(coded->getBuffer()), coded->getSize()) ==
                samples[i].substr(2048))
        << i;
  }

  Put("mem:cut.cal", samples[0].substr(0, 2048 + (samples[0].size() - 2048) / 2));
  EXPECT_THROW(ToDocument({"mem:plan.cal", "mem:cut.cal"}, "mem:cut.pdf"), calstool::ToolError);
  int32_t size = 0;
  EXPECT_LT(ZidedorSize("mem:cut.pdf", &size), 0) << "mem:cut.pdf was left behind";
}

TEST(PdfMem, PagesInMemoryBecomeAMultiPageTiffInMemory) {
  std::vector<std::string> samples;
  for (const char *file : {"floor-plan-gdal.cal", "drawing-a4-300dpi.cal"})
    samples.push_back(test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/" + file));
  Put("mem:plan.cal", samples[0]);
  Put("mem:a4.cal", samples[1]);
  ToDocument({"mem:plan.cal", "mem:a4.cal", "mem:plan.cal"}, "mem:set.tif");

  test_support::TempDir dir;
  test_support::WriteBytes(dir / "set.tif", FromMemory("mem:set.tif"));
  TIFF *tiff = TIFFOpen((dir / "set.tif").string().c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  std::vector<std::string> strips;
  do {
    std::string strip(TIFFGetStrileByteCount(tiff, 0), '\0');
    TIFFReadRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    strips.push_back(strip);
  } while (TIFFReadDirectory(tiff) == 1);
  TIFFClose(tiff);
  EXPECT_TRUE(strips == (std::vector<std::string>{samples[0].substr(2048), samples[1].substr(2048),
                                                 samples[0].substr(2048)}));
}

} // namespace
