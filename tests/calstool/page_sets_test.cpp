// Drawing sets as documents of many pages: CALS files to one Group 4 TIFF
// and back to CALS files, and convert --one-per-folder. libtiff's tools
// and ImageMagick read the pages, tiffdump says where each page's coded
// bytes lie, and libtiff in the test reads the directories.
#include "bitmap.h"
#include "cals_coded_data.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using calstool_test::Bitmap;
using calstool_test::PatternedPage;
using calstool_test::ReadNetpbm;
using calstool_test::RunShell;
using calstool_test::RunTool;
using test_support::ReadBytes;
using test_support::WriteBytes;

// A page of a TIFF as libtiff reads its directory.
struct TiffPage {
  uint32_t width = 0, height = 0;
  uint16_t orientation = 0;
  float resolution = 0;
  std::string description;
};

std::vector<TiffPage> ReadPages(const fs::path &path) {
  std::vector<TiffPage> pages;
  TIFF *tiff = TIFFOpen(path.string().c_str(), "r");
  if (tiff == nullptr)
    return pages;
  do {
    TiffPage page;
    const char *description = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &page.orientation);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &page.resolution);
    if (TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description) == 1)
      page.description = description;
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tiff) == 1);
  TIFFClose(tiff);
  return pages;
}

// Each page's strip as tiffdump places it (its one offset and count),
// read from the file.
std::vector<std::vector<uint8_t>> DumpedStrips(const fs::path &dir, const std::string &tiff) {
  calstool_test::Run run = RunShell(dir, "/usr/bin/tiffdump " + tiff);
  std::string file = ReadBytes(dir / tiff);
  auto values = [&run](const char *tag) {
    std::regex entry(std::string(tag) + " LONG \\(4\\) 1<([0-9]+)>");
    std::vector<std::size_t> found;
    for (std::sregex_iterator at(run.out.begin(), run.out.end(), entry), end; at != end; ++at)
      found.push_back(std::stoul((*at)[1]));
    return found;
  };
  std::vector<std::size_t> offsets = values("StripOffsets \\(273\\)");
  std::vector<std::size_t> counts = values("StripByteCounts \\(279\\)");
  std::vector<std::vector<uint8_t>> strips;
  for (std::size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
    if (offsets[i] + counts[i] <= file.size())
      strips.emplace_back(file.begin() + offsets[i], file.begin() + offsets[i] + counts[i]);
  return strips;
}

// Record index (0 to 15) of a CALS file replaced by text, padded.
void SetRecord(const fs::path &path, int index, const std::string &text) {
  std::string data = ReadBytes(path);
  data.replace(static_cast<std::size_t>(index) * 128, 128,
               text + std::string(128 - text.size(), ' '));
  WriteBytes(path, data);
}

class PageSets : public testing::Test {
protected:
  calstool_test::Run ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(arguments) << ": " << run.err;
    return run;
  }
  void PeerOk(const std::string &command) {
    calstool_test::Run run = RunShell(dir.path(), command);
    EXPECT_EQ(run.status, 0) << command << ": " << run.err;
  }
  // A CALS file of a patterned page, at dpi.
  std::string Sheet(const std::string &name, uint32_t width, uint32_t height, int dpi = 300) {
    calstool_test::WriteNetpbm(dir / "sheet.pbm", PatternedPage(width, height, width));
    fs::create_directories((dir / name).parent_path());
    ToolOk({"convert", "--dpi=" + std::to_string(dpi), "sheet.pbm", name});
    return name;
  }
  // The page as calstool shows it upright.
  Bitmap Upright(const std::string &cals) {
    ToolOk({"convert", cals, "upright.pbm"});
    return ReadNetpbm(dir / "upright.pbm");
  }
  test_support::TempDir dir;
};

// A set of sheets of other sizes, densities and layouts (a mirrored one
// among them), with records that hold bytes outside ASCII: tiffinfo lists
// every page, tiffcp and ImageMagick read each to the pixels calstool
// shows, each unmirrored page's strip is the CALS file's coded data, and
// the set back to CALS gives the same files byte for byte. The mirrored
// page, coded again, comes back as the same pixels and records, its
// rorient record saying the turn it is stored with now.
TEST_F(PageSets, CalsToTiffToCalsKeepsEveryPage) {
  struct Case {
    uint32_t width, height;
    int dpi;
    const char *rorient;
  } const cases[] = {
      {61, 45, 200, "000,270"}, {37, 90, 300, "090,270"}, {80, 33, 400, "180,090"}};
  std::vector<std::string> sheets;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    sheets.push_back(Sheet("sheet-" + std::to_string(i + 1) + ".cal", cases[i].width,
                           cases[i].height, cases[i].dpi));
    SetRecord(dir / sheets[i], 7, std::string("rorient: ") + cases[i].rorient);
    SetRecord(dir / sheets[i], 0, "srcdocid: DWG-" + std::to_string(i) + " (rev. \xC3\xA9) \\ 100%");
  }
  std::vector<std::string> line = {"convert"};
  line.insert(line.end(), sheets.begin(), sheets.end());
  line.push_back("set.tif");
  ToolOk(line);

  PeerOk("/usr/bin/tiffinfo set.tif > listed.txt");
  std::string listed = ReadBytes(dir / "listed.txt");
  std::vector<TiffPage> pages = ReadPages(dir / "set.tif");
  ASSERT_EQ(pages.size(), std::size(cases));
  std::vector<std::vector<uint8_t>> dumped = DumpedStrips(dir.path(), "set.tif");
  ASSERT_EQ(dumped.size(), std::size(cases));
  std::regex directory("TIFF Directory at offset");
  EXPECT_EQ(std::distance(std::sregex_iterator(listed.begin(), listed.end(), directory),
                          std::sregex_iterator()),
            3);
  ToolOk({"convert", "--to", "cal", "--out-dir", "back", "set.tif"});
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(sheets[i]);
    std::string n = std::to_string(i);
    EXPECT_NE(listed.find("Page Number: " + n + "-3"), std::string::npos) << listed;
    EXPECT_EQ(pages[i].resolution, static_cast<float>(cases[i].dpi));
    EXPECT_NE(pages[i].description.find("srcdocid: DWG-" + n + " (rev. %C3%A9) \\ 100%25"),
              std::string::npos);
    Bitmap upright = Upright(sheets[i]);
    PeerOk("/usr/bin/tiffcp -c none 'set.tif," + n + "' one.tif");
    PeerOk("/usr/bin/convert one.tif -auto-orient tiffcp.pbm");
    PeerOk("/usr/bin/convert 'set.tif[" + n + "]' -auto-orient magick.pbm");
    EXPECT_EQ(ReadNetpbm(dir / "tiffcp.pbm"), upright);
    EXPECT_EQ(ReadNetpbm(dir / "magick.pbm"), upright);

    std::string back = "back/set-00" + std::to_string(i + 1) + ".cal";
    std::string original = ReadBytes(dir / sheets[i]);
    std::string returned = ReadBytes(dir / back);
    bool mirrored = std::string(cases[i].rorient).substr(4) == "090";
    if (!mirrored) {
      EXPECT_EQ(dumped[i], calstool_test::ReadCals(dir / sheets[i]).coded);
      EXPECT_EQ(returned, original);
      continue;
    }
    uint16_t turned[] = {ORIENTATION_TOPLEFT, ORIENTATION_BOTRIGHT, ORIENTATION_RIGHTTOP,
                         ORIENTATION_LEFTBOT};
    EXPECT_NE(std::find(std::begin(turned), std::end(turned), pages[i].orientation),
              std::end(turned));
    EXPECT_EQ(Upright(back), upright);
    ASSERT_GE(returned.size(), 2048u);
    for (int record = 0; record < 16; ++record) {
      std::string now = returned.substr(record * 128, 128);
      if (record == 7)
        EXPECT_TRUE(std::regex_match(now, std::regex("rorient: [0-9]{3},270 {112}"))) << now;
      else
        EXPECT_EQ(now, original.substr(record * 128, 128)) << record;
    }
  }
}

// One input that fails (its data cut off, or not CALS at all) fails the
// whole set in one line naming it, and the set that was there is kept.
TEST_F(PageSets, AFailingSheetWritesNothing) {
  std::string good = Sheet("good.cal", 40, 30);
  std::string data = ReadBytes(dir / good);
  WriteBytes(dir / "cut.cal", data.substr(0, 2048));
  WriteBytes(dir / "set.tif", "the set before");
  calstool_test::Run cut = RunTool(dir.path(), {"convert", good, "cut.cal", "set.tif"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err.rfind("calstool: cut.cal: ", 0), 0u) << cut.err;
  EXPECT_EQ(std::count(cut.err.begin(), cut.err.end(), '\n'), 1) << cut.err;
  calstool_test::Run png = RunTool(dir.path(), {"convert", good, "sheet.pbm", "set.tif"});
  EXPECT_EQ(png.status, 2);
  EXPECT_NE(png.err.find("every input of a TIFF of several pages must be a CALS file"),
            std::string::npos)
      << png.err;
  EXPECT_EQ(ReadBytes(dir / "set.tif"), "the set before");
  calstool_test::Run png_out = RunTool(dir.path(), {"convert", good, good, "set.png"});
  EXPECT_EQ(png_out.status, 2);
  std::vector<std::string> left;
  for (const auto &entry : fs::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"cut.cal", "good.cal", "set.tif", "sheet.pbm"}));
}

// The widths of a TIFF's pages, in page order.
std::vector<uint32_t> PageWidths(const fs::path &path) {
  std::vector<uint32_t> widths;
  for (const TiffPage &page : ReadPages(path))
    widths.push_back(page.width);
  return widths;
}

// Each folder of CALS files becomes one document named after it (dots
// and all), below the output folder as its folder lies below the one
// named; the files a named folder holds itself are named after it. The
// pages are in natural order (sheet-2 before sheet-10), the other files
// are left out, and PDFs come out the same with the work on many cores.
TEST_F(PageSets, OneDocumentForEachFolderInNaturalOrder) {
  Sheet("sets/A.v2/sheet-10.cal", 30, 20);
  Sheet("sets/A.v2/sheet-2.cal", 20, 20);
  Sheet("sets/A.v2/sheet-1.cal", 10, 20);
  Sheet("sets/B/deeper/only.cal", 50, 20);
  Sheet("sets/own.cal", 60, 20);
  WriteBytes(dir / "sets" / "B" / "notes.txt", "not a sheet");
  calstool_test::Run run =
      ToolOk({"convert", "--to", "tif", "--one-per-folder", "--out-dir", "out", "sets"});
  EXPECT_EQ(run.out.rfind("3 folders to TIFF under out: 3 converted", 0), 0u) << run.out;
  EXPECT_EQ(PageWidths(dir / "out" / "A.v2.tif"), (std::vector<uint32_t>{10, 20, 30}));
  EXPECT_EQ(PageWidths(dir / "out" / "B" / "deeper.tif"), std::vector<uint32_t>{50});
  EXPECT_EQ(PageWidths(dir / "out" / "sets.tif"), std::vector<uint32_t>{60});
  EXPECT_FALSE(fs::exists(dir / "out" / "B.tif"));

  ToolOk({"convert", "--to", "pdf", "--one-per-folder", "-j", "4", "--out-dir", "pdf", "sets"});
  PeerOk("/usr/bin/pdfimages -list pdf/A.v2.pdf | awk 'NR > 2 { print $1, $4 }' > widths.txt");
  EXPECT_EQ(ReadBytes(dir / "widths.txt"), "1 10\n2 20\n3 30\n");
}

// As in any many-file run: --keep-existing skips a document that is there,
// a sheet that fails fails its folder alone, a second folder that comes to
// the same document is refused, and a file named by itself (which has no
// folder to go into) is refused before any work.
TEST_F(PageSets, FoldersFailAndAreSkippedAsFilesAre) {
  Sheet("sets/A/sheet-1.cal", 10, 20);
  Sheet("sets/B/sheet-1.cal", 20, 20);
  Sheet("other/A/sheet-1.cal", 30, 20);
  ToolOk({"convert", "--to", "tif", "--one-per-folder", "--out-dir", "out", "sets"});
  WriteBytes(dir / "sets" / "B" / "sheet-2.cal", "not a CALS file");
  WriteBytes(dir / "out" / "A.tif", "kept");
  fs::remove(dir / "out" / "B.tif");
  calstool_test::Run run = RunTool(dir.path(), {"convert", "--to", "tif", "--one-per-folder",
                                                "--keep-existing", "--out-dir", "out", "sets",
                                                "other"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("3 folders to TIFF under out: 0 converted, 1 skipped (there already), "
                          "2 failed",
                          0),
            0u)
      << run.out;
  EXPECT_NE(run.err.find("calstool: sets/B/sheet-2.cal: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("calstool: other/A: its output out/A.tif is already that of sets/A"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_EQ(ReadBytes(dir / "out" / "A.tif"), "kept");
  EXPECT_FALSE(fs::exists(dir / "out" / "B.tif"));

  calstool_test::Run named = RunTool(
      dir.path(), {"convert", "--to", "pdf", "--one-per-folder", "--out-dir", "pdf", "sets",
                   "sets/A/sheet-1.cal"});
  EXPECT_EQ(named.status, 2);
  EXPECT_EQ(named.err.rfind("calstool: --one-per-folder takes folders, and 'sets/A/sheet-1.cal' "
                            "is not one",
                            0),
            0u)
      << named.err;
  EXPECT_FALSE(fs::exists(dir / "pdf"));
}

} // namespace
