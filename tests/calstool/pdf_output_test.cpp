// CALS to PDF, judged by independent tools from Debian: qpdf checks every
// PDF written and reads its objects; poppler's pdfimages lists and
// extracts the images; MuPDF's mutool renders the pages, pixel for pixel,
// against calstool's own upright PBM of the same file; poppler's pdftoppm
// must render them too (it smooths 1-bit images, so it judges no pixels).
#include "bitmap.h"
#include "cals_coded_data.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

using calstool_test::Bitmap;
using calstool_test::FilesIn;
using calstool_test::ReadNetpbm;
using calstool_test::RunShell;
using calstool_test::RunTool;
using calstool_test::SourcePath;
using nlohmann::json;
using test_support::ReadBytes;
using test_support::WriteBytes;

// Now as a PDF date in UTC without its zone: "D:YYYYMMDDHHmmSS".
std::string UtcPdfDate() {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "D:%Y%m%d%H%M%S", std::gmtime(&now));
  return text;
}

struct ListedImage {
  int page = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string encoding;
};

// The record of a CALS file that starts with keyword, replaced by text.
void PatchRecord(const std::filesystem::path &path, const std::string &keyword,
                 const std::string &text) {
  std::string data = ReadBytes(path);
  for (std::size_t at = 0; at < 2048; at += 128)
    if (data.compare(at, keyword.size(), keyword) == 0) {
      data.replace(at, 128, text + std::string(128 - text.size(), ' '));
      WriteBytes(path, data);
      return;
    }
  FAIL() << "no " << keyword << " record in " << path;
}

class PdfOutput : public testing::Test {
protected:
  calstool_test::Run Peer(const std::string &command) {
    calstool_test::Run run = RunShell(dir.path(), command);
    EXPECT_EQ(run.status, 0) << command << ": " << run.err;
    return run;
  }

  // Runs calstool, which must succeed without a word, and checks with qpdf
  // the PDF it wrote (the last argument).
  void ToPdf(const std::vector<std::string> &arguments) {
    std::vector<std::string> line = {"convert"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    calstool_test::Run run = RunTool(dir.path(), line);
    ASSERT_EQ(run.status, 0) << testing::PrintToString(line) << ": " << run.err;
    EXPECT_EQ(run.err, "");
    calstool_test::Run check = RunShell(dir.path(), "/usr/bin/qpdf --check " + line.back());
    EXPECT_EQ(check.status, 0) << line.back() << ": " << check.out << check.err;
  }

  void ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << testing::PrintToString(arguments) << ": " << run.err;
  }

  // A CALS file of page written by calstool at dpi.
  std::string CalsOf(const Bitmap &page, const std::string &name, int dpi) {
    calstool_test::WriteNetpbm(dir / (name + ".pbm"), page);
    ToolOk({"convert", "--dpi=" + std::to_string(dpi), name + ".pbm", name + ".cal"});
    return name + ".cal";
  }

  std::vector<ListedImage> ListImages(const std::string &pdf) {
    std::istringstream lines(Peer("/usr/bin/pdfimages -list " + pdf).out);
    std::vector<ListedImage> images;
    std::string line;
    for (int skipped = 0; skipped < 2 && std::getline(lines, line); ++skipped) {
    }
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      ListedImage image;
      int number = 0;
      std::string type, colour, components, bits;
      fields >> image.page >> number >> type >> image.width >> image.height >> colour >>
          components >> bits >> image.encoding;
      images.push_back(image);
    }
    return images;
  }

  // Page page (from 1) of pdf drawn by MuPDF at dpi, in black and white.
  Bitmap Render(const std::string &pdf, int page, int dpi) {
    Peer("/usr/bin/mutool draw -q -r " + std::to_string(dpi) + " -c mono -o render.pbm " + pdf +
         " " + std::to_string(page));
    return ReadNetpbm(dir / "render.pbm");
  }

  // Upright as calstool shows it, through PBM.
  Bitmap Upright(const std::vector<std::string> &options, const std::string &cals) {
    std::vector<std::string> line = {"convert"};
    line.insert(line.end(), options.begin(), options.end());
    line.insert(line.end(), {cals, "upright.pbm"});
    ToolOk(line);
    return ReadNetpbm(dir / "upright.pbm");
  }

  void PopplerRenders(const std::string &pdf) {
    calstool_test::Run run = Peer("/usr/bin/pdftoppm -r 20 -mono " + pdf + " poppler");
    EXPECT_EQ(run.err, "") << pdf;
  }

  // qpdf's reading of pdf: its pages and objects.
  json Objects(const std::string &pdf) {
    return json::parse(Peer("/usr/bin/qpdf --json=2 --json-key=pages --json-key=qpdf " + pdf).out);
  }
  static json PageDict(const json &objects, std::size_t index) {
    std::string id = objects["pages"][index]["object"];
    return objects["qpdf"][1]["obj:" + id]["value"];
  }

  test_support::TempDir dir;
};

// Two samples as one PDF, the 200 dpi one first: a page each in the
// order given, each one Group 4 image of the stored size holding the
// file's coded bytes, drawn exactly as calstool shows the page.
TEST_F(PdfOutput, SamplesBecomeOnePdfOfTheirCodedBytesDrawnAsCalstoolShowsThem) {
  struct Sample {
    const char *file;
    int dpi;
  };
  const Sample samples[] = {{"floor-plan-gdal.cal", 200}, {"drawing-a4-300dpi.cal", 300}};
  std::vector<std::string> arguments;
  for (const Sample &sample : samples)
    arguments.push_back(SourcePath(std::string(RUZ_SAMPLES_DIR) + "/" + sample.file));
  arguments.push_back("set.pdf");
  ToPdf(arguments);

  std::vector<ListedImage> images = ListImages("set.pdf");
  ASSERT_EQ(images.size(), 2u);
  Peer("/usr/bin/pdfimages -ccitt set.pdf image");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(samples[i].file);
    calstool_test::CalsPage cals = calstool_test::ReadCals(arguments[i]);
    EXPECT_EQ(images[i].page, i + 1);
    EXPECT_EQ(images[i].width, cals.width);
    EXPECT_EQ(images[i].height, cals.height);
    EXPECT_EQ(images[i].encoding, "ccitt");
    std::string extracted = ReadBytes(dir / ("image-00" + std::to_string(i) + ".ccitt"));
    EXPECT_TRUE(extracted == std::string(cals.coded.begin(), cals.coded.end()));
    EXPECT_EQ(Render("set.pdf", i + 1, samples[i].dpi), Upright({}, arguments[i]));
  }
  PopplerRenders("set.pdf");
}

// Each of the eight ways a page can lie, as the rorient record says under
// the relative rule, and one record read by the absolute rule forced: the
// stored rows go in as they are and the page is drawn upright, as
// calstool shows it.
TEST_F(PdfOutput, EveryLayoutIsDrawnUprightFromTheStoredRows) {
  struct Case {
    const char *record;
    const char *rule; // an --orientation-rule option, or empty
  };
  const Case cases[] = {
      {"000,270", ""}, {"000,090", ""}, {"090,270", ""},
      {"090,090", ""}, {"180,270", ""}, {"180,090", ""},
      {"270,270", ""}, {"270,090", ""}, {"180,270", "--orientation-rule=absolute"},
  };
  Bitmap stored = calstool_test::PatternedPage(37, 23);
  std::string page = CalsOf(stored, "page", 300);
  for (const Case &one : cases) {
    SCOPED_TRACE(std::string(one.record) + " " + one.rule);
    PatchRecord(dir / page, "rorient: ", std::string("rorient: ") + one.record);
    std::vector<std::string> options;
    if (*one.rule)
      options.push_back(one.rule);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {page, "laid.pdf"});
    ToPdf(arguments);
    std::vector<ListedImage> images = ListImages("laid.pdf");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, stored.width);
    EXPECT_EQ(images[0].height, stored.height);
    EXPECT_EQ(Render("laid.pdf", 1, 300), Upright(options, page));
    PopplerRenders("laid.pdf");
  }
  // The forced rule is not the default one for that record.
  EXPECT_FALSE(Upright({}, page) == Upright({"--orientation-rule=absolute"}, page));
}

// The page is the stored raster's size at the density: the header's
// record, or --dpi over it. A sheet of more than 200 inches is drawn in
// larger units, which MuPDF honours: it still draws one pixel a pixel.
TEST_F(PdfOutput, ThePageIsTheRastersSizeAtItsDensity) {
  struct Case {
    uint32_t width;
    uint32_t height;
    int record_dpi;
    int option_dpi; // 0: no --dpi
    int user_unit;
  };
  const Case cases[] = {
      {37, 23, 200, 0, 1},   {37, 23, 300, 0, 1},  {37, 23, 400, 0, 1},
      {37, 23, 300, 150, 1}, {3000, 10, 10, 0, 2}, // 300 inches
  };
  for (const Case &one : cases) {
    SCOPED_TRACE(std::to_string(one.width) + " at " + std::to_string(one.record_dpi) + " dpi, " +
                 std::to_string(one.option_dpi));
    std::string page =
        CalsOf(calstool_test::PatternedPage(one.width, one.height), "page", one.record_dpi);
    std::vector<std::string> arguments;
    if (one.option_dpi)
      arguments.push_back("--dpi=" + std::to_string(one.option_dpi));
    arguments.insert(arguments.end(), {page, "sized.pdf"});
    ToPdf(arguments);
    json page_dict = PageDict(Objects("sized.pdf"), 0);
    int dpi = one.option_dpi ? one.option_dpi : one.record_dpi;
    int unit = page_dict.contains("/UserUnit") ? page_dict["/UserUnit"].get<int>() : 1;
    EXPECT_EQ(unit, one.user_unit);
    const json &box = page_dict["/MediaBox"];
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[0].get<double>(), 0);
    EXPECT_EQ(box[1].get<double>(), 0);
    EXPECT_NEAR(box[2].get<double>() * unit, one.width * 72.0 / dpi, 1e-4);
    EXPECT_NEAR(box[3].get<double>() * unit, one.height * 72.0 / dpi, 1e-4);
    EXPECT_EQ(Render("sized.pdf", 1, dpi), Upright({}, page));
  }
}

// A sheet smaller than the smallest PDF page (3 x 3 points) gets that
// page, and lies on it at its true size in the top left corner of the page
// as shown, whatever its layout: MuPDF draws it there pixel for pixel, and
// white around it. A sheet of one row, however long, is the same.
TEST_F(PdfOutput, ASheetBelowTheSmallestPageLiesAtItsSizeInTheTopLeftCorner) {
  struct Case {
    uint32_t width;
    uint32_t height;
    int dpi;
    const char *rorient;
    double box_width; // in points, with the /UserUnit
    double box_height;
  };
  const Case cases[] = {
      {64, 48, 9999, "000,270", 3, 3},        {64, 48, 9999, "090,270", 3, 3},
      {64, 48, 9999, "180,270", 3, 3},        {64, 48, 9999, "270,270", 3, 3},
      {64, 48, 9999, "090,090", 3, 3},        {64, 48, 9999, "180,090", 3, 3},
      {64, 48, 1200, "000,270", 3.84, 3},     // only the height is short
      {60000, 2, 200, "000,270", 21600, 6},   // 2 units of 3 points
  };
  for (const Case &one : cases) {
    SCOPED_TRACE(std::to_string(one.width) + "x" + std::to_string(one.height) + " at " +
                 std::to_string(one.dpi) + " dpi, " + one.rorient);
    std::string page =
        CalsOf(calstool_test::PatternedPage(one.width, one.height), "page", one.dpi);
    PatchRecord(dir / page, "rorient: ", std::string("rorient: ") + one.rorient);
    ToPdf({page, "small.pdf"});
    json page_dict = PageDict(Objects("small.pdf"), 0);
    double unit = page_dict.contains("/UserUnit") ? page_dict["/UserUnit"].get<double>() : 1;
    const json &box = page_dict["/MediaBox"];
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box[2].get<double>() * unit, one.box_width, 1e-4);
    EXPECT_NEAR(box[3].get<double>() * unit, one.box_height, 1e-4);
    if (one.width > 1000)
      continue; // too large to draw whole at its density
    Bitmap upright = Upright({}, page);
    Bitmap drawn = Render("small.pdf", 1, one.dpi);
    ASSERT_GE(drawn.width, upright.width);
    ASSERT_GE(drawn.height, upright.height);
    uint32_t wrong = 0, ink_outside = 0;
    for (uint32_t y = 0; y < drawn.height; ++y)
      for (uint32_t x = 0; x < drawn.width; ++x) {
        if (x < upright.width && y < upright.height)
          wrong += drawn.at(x, y) != upright.at(x, y);
        else
          ink_outside += drawn.at(x, y);
      }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(ink_outside, 0u);
  }
}

// The title comes from srcdocid, else figid, when not NONE; the producer
// and the creation date are always there.
TEST_F(PdfOutput, TheDocumentInformationNamesTheDrawing) {
  struct Case {
    const char *srcdocid;
    const char *figid;
    const char *title; // null: none
  };
  const Case cases[] = {
      {"DWG-4711 rev B", "FIG 3", "DWG-4711 rev B"},
      {"NONE", "FIG 3", "FIG 3"},
      {"NONE", "NONE", nullptr},
  };
  std::string page = CalsOf(calstool_test::PatternedPage(16, 8), "page", 300);
  for (const Case &one : cases) {
    SCOPED_TRACE(one.srcdocid + std::string(" ") + one.figid);
    PatchRecord(dir / page, "srcdocid: ", std::string("srcdocid: ") + one.srcdocid);
    PatchRecord(dir / page, "figid: ", std::string("figid: ") + one.figid);
    std::string before = UtcPdfDate();
    ToPdf({page, "info.pdf"});
    std::string after = UtcPdfDate();
    json objects = Objects("info.pdf");
    std::string info_id = objects["qpdf"][1]["trailer"]["value"]["/Info"];
    json info = objects["qpdf"][1]["obj:" + info_id]["value"];
    if (one.title)
      EXPECT_EQ(info["/Title"], std::string("u:") + one.title);
    else
      EXPECT_FALSE(info.contains("/Title")) << info.dump();
    EXPECT_EQ(info["/Producer"].get<std::string>().rfind("u:calstool ", 0), 0u) << info.dump();
    // D:YYYYMMDDHHmmSS of the run, in UTC.
    std::string date = info["/CreationDate"].get<std::string>();
    ASSERT_EQ(date.rfind("u:", 0), 0u) << date;
    date = date.substr(2);
    EXPECT_EQ(date.size(), 17u) << date;
    EXPECT_EQ(date.back(), 'Z') << date;
    EXPECT_LE(before, date.substr(0, 16)) << date;
    EXPECT_LE(date.substr(0, 16), after) << date;
  }
}

// The images' data is put in place as the file is written, by what
// surrounds it: header text that looks like a PDF's own structure (it goes
// into the title and the metadata) leaves every image's bytes and every
// cross-reference where they belong, in a plain PDF and a PDF/A set.
TEST_F(PdfOutput, TextLikeTheFilesOwnStructureLeavesItsImagesWhole) {
  std::string first = CalsOf(calstool_test::PatternedPage(301, 203), "first", 300);
  std::string second = CalsOf(calstool_test::PatternedPage(203, 301, 7), "second", 300);
  PatchRecord(dir / first, "srcdocid: ",
              "srcdocid: stream calstool image /Length 48 endstream xref 0 1 startxref 9 %%EOF");
  for (bool pdfa : {false, true}) {
    SCOPED_TRACE(pdfa ? "PDF/A" : "PDF");
    std::vector<std::string> arguments = {first, second, "set.pdf"};
    if (pdfa)
      arguments.insert(arguments.begin(), "--pdfa");
    ToPdf(arguments);
    Peer("/usr/bin/pdfimages -ccitt set.pdf image");
    int i = 0;
    for (const std::string &cals : {first, second}) {
      calstool_test::CalsPage page = calstool_test::ReadCals((dir / cals).string());
      std::string extracted = ReadBytes(dir / ("image-00" + std::to_string(i++) + ".ccitt"));
      EXPECT_TRUE(extracted == std::string(page.coded.begin(), page.coded.end())) << cals;
    }
  }
}

// A page whose data does not give every row, anywhere in the set, is one
// line naming the file and the row: nothing is written and the PDF that
// was there stays. A page too large to decode is refused before decoding.
// --no-verify copies such data as it is; a page without any data fails
// even so.
TEST_F(PdfOutput, ADamagedPageWritesNothing) {
  std::string sample = ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/floor-plan-gdal.cal");
  WriteBytes(dir / "good.cal", sample);
  WriteBytes(dir / "cut.cal", sample.substr(0, 2048 + (sample.size() - 2048) / 2));
  WriteBytes(dir / "empty.cal", sample.substr(0, 2048));
  // A few bytes that claim a page of a million rows of a million pixels.
  std::string bomb = ReadBytes(dir / CalsOf(calstool_test::PatternedPage(16, 8), "bomb", 300));
  bomb.replace(bomb.find("rpelcnt: 000016,000008"), 22, "rpelcnt: 999999,999999");
  WriteBytes(dir / "bomb.cal", bomb);
  std::filesystem::remove(dir / "bomb.pbm");
  WriteBytes(dir / "old.pdf", "precious");
  const std::vector<std::string> before = FilesIn(dir.path());
  struct Case {
    std::vector<std::string> arguments;
    const char *named;
    const char *said; // in the line
  };
  const Case cases[] = {
      {{"cut.cal"}, "cut.cal", "at row "},
      {{"good.cal", "cut.cal", "good.cal"}, "cut.cal", "at row "},
      {{"good.cal", "missing.cal"}, "missing.cal", ""},
      {{"empty.cal"}, "empty.cal", "no coded data"},
      {{"--no-verify", "good.cal", "empty.cal"}, "empty.cal", "no coded data"},
      {{"good.cal", "bomb.cal"}, "bomb.cal", "--max-pixels"},
  };
  for (const Case &one : cases) {
    std::vector<std::string> line = {"convert"};
    line.insert(line.end(), one.arguments.begin(), one.arguments.end());
    line.push_back("old.pdf");
    SCOPED_TRACE(testing::PrintToString(line));
    calstool_test::Run run = RunTool(dir.path(), line);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(one.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(one.said), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir / "old.pdf"), "precious");
    EXPECT_EQ(FilesIn(dir.path()), before);
  }

  ToPdf({"--no-verify", "cut.cal", "old.pdf"});
  Peer("/usr/bin/pdfimages -ccitt old.pdf cut");
  EXPECT_TRUE(ReadBytes(dir / "cut-000.ccitt") == ReadBytes(dir / "cut.cal").substr(2048));
}

} // namespace
