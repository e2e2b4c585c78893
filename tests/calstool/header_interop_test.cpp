// What calstool reads from the header of CALS files that other programs
// wrote (ImageMagick, GraphicsMagick and GDAL, installed from Debian as test
// peers): the page layout of each of the eight TIFF orientations, the
// density, and the text records, shown as text and as valid JSON.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using calstool_test::Bitmap;
using calstool_test::MirroredLeftToRight;
using calstool_test::ReadNetpbm;
using calstool_test::RunShell;
using calstool_test::RunTool;
using nlohmann::json;

constexpr const char *kOrientations[] = {"TopLeft",  "TopRight", "BottomRight", "BottomLeft",
                                         "LeftTop",  "RightTop", "RightBottom", "LeftBottom"};

// record (0 to 15) of a CALS file replaced by text, padded with spaces.
void PatchRecord(const std::filesystem::path &path, int record, const std::string &text) {
  std::string data = test_support::ReadBytes(path);
  data.replace(std::size_t(record) * 128, 128, text + std::string(128 - text.size(), ' '));
  test_support::WriteBytes(path, data);
}

// The value of a CALS file's record that starts with keyword.
std::string RecordValue(const std::filesystem::path &path, const std::string &keyword) {
  std::string data = test_support::ReadBytes(path);
  for (std::size_t at = 0; at < 2048; at += 128)
    if (data.compare(at, keyword.size(), keyword) == 0) {
      std::string record = data.substr(at + keyword.size(), 128 - keyword.size());
      return record.substr(0, record.find_last_not_of(' ') + 1);
    }
  return std::string();
}

class Header : public testing::Test {
protected:
  void SetUp() override {
    // An "F": no turn or mirror maps it onto itself. 37 pixels wide, so
    // that rows end inside a byte.
    PeerOk("/usr/bin/convert -size 37x23 xc:white -fill black -draw 'rectangle 4,3 9,19' "
           "-draw 'rectangle 4,3 30,7' -draw 'rectangle 4,11 22,14' -monochrome f.pbm");
  }
  void PeerOk(const std::string &command) {
    calstool_test::Run run = RunShell(dir.path(), command);
    ASSERT_EQ(run.status, 0) << command << ": " << run.err;
  }
  void ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << testing::PrintToString(arguments) << ": " << run.err;
  }
  json Info(const std::vector<std::string> &arguments) {
    std::vector<std::string> line = {"info", "--json"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    calstool_test::Run run = RunTool(dir.path(), line);
    EXPECT_EQ(run.status, 0) << run.err;
    return json::parse(run.out); // throws on text that is not valid UTF-8 JSON
  }
  test_support::TempDir dir;
};

// For each orientation each peer writes the F's rows unchanged into a TIFF
// with that Orientation and then into a CALS file; the peer's own
// -auto-orient of the TIFF is the upright picture. By the default rule
// calstool shows six of them upright: read as relative, "180,270" is the
// stored rows turned half round and "180,090" mirrored. Forced absolute, all
// eight are upright, in PBM, PNG and TIFF, and in a copy to CALS.
TEST_F(Header, EachTiffOrientationWrittenByPeersComesOutUpright) {
  Bitmap stored = ReadNetpbm(dir / "f.pbm");
  for (const std::string peer : {"/usr/bin/convert", "/usr/bin/gm convert"}) {
    for (const std::string orientation : kOrientations) {
      std::string label = peer + " " + orientation;
      std::string tiff = orientation + ".tif";
      std::string cals = orientation + ".cal";
      PeerOk(peer + " f.pbm -orient " + orientation + " " + tiff + " && " + peer + " " + tiff +
             " CALS:" + cals + " && " + peer + " " + tiff + " -auto-orient upright.pbm");
      Bitmap upright = ReadNetpbm(dir / "upright.pbm");

      ToolOk({"convert", cals, "default.pbm"});
      std::string record = RecordValue(dir / cals, "rorient: ");
      Bitmap expected = record == "180,270"   ? calstool_test::TurnedCounterClockwise(stored, 180)
                        : record == "180,090" ? MirroredLeftToRight(stored)
                                              : upright;
      EXPECT_EQ(ReadNetpbm(dir / "default.pbm"), expected) << label << " " << record;

      ToolOk({"convert", "--orientation-rule=absolute", cals, "absolute.pbm"});
      EXPECT_EQ(ReadNetpbm(dir / "absolute.pbm"), upright) << label;
      ToolOk({"convert", "--orientation-rule=absolute", cals, "absolute.png"});
      ToolOk({"convert", "--orientation-rule=absolute", cals, "absolute.tif"});
      PeerOk("/usr/bin/convert absolute.png png.pbm && "
             "/usr/bin/convert absolute.tif -auto-orient tif.pbm");
      EXPECT_EQ(ReadNetpbm(dir / "png.pbm"), upright) << label;
      EXPECT_EQ(ReadNetpbm(dir / "tif.pbm"), upright) << label;
      // Copied to CALS, the page is written the driver's way, "ppp,270",
      // unmirrored where it was mirrored.
      ToolOk({"convert", "--orientation-rule=absolute", cals, "copy.cal"});
      EXPECT_EQ(RecordValue(dir / "copy.cal", "rorient: ").substr(3), ",270") << label;
      ToolOk({"convert", "copy.cal", "copy.pbm"});
      EXPECT_EQ(ReadNetpbm(dir / "copy.pbm"), upright) << label;
    }
  }
}

// The peers write the line progression as an absolute direction a; the
// same page under the relative rule is "p,(a - p)". Each of the eight is
// patched so (every p with 090 and with 270) and must come out upright
// by the default rule and by the relative one forced.
TEST_F(Header, RelativeRecordsOfEveryPelPathComeOutUpright) {
  for (const std::string orientation : kOrientations) {
    std::string cals = orientation + ".cal";
    PeerOk("/usr/bin/convert f.pbm -orient " + orientation + " o.tif && /usr/bin/convert o.tif "
           "CALS:" + cals + " && /usr/bin/convert o.tif -auto-orient upright.pbm");
    std::string absolute = RecordValue(dir / cals, "rorient: ");
    ASSERT_EQ(absolute.size(), 7u) << orientation;
    int pel_path = std::stoi(absolute.substr(0, 3));
    int line_progression = (std::stoi(absolute.substr(4)) - pel_path + 360) % 360;
    char relative[16];
    std::snprintf(relative, sizeof relative, "%03d,%03d", pel_path, line_progression);
    PatchRecord(dir / cals, 7, std::string("rorient: ") + relative);

    Bitmap upright = ReadNetpbm(dir / "upright.pbm");
    for (const std::vector<std::string> &line :
         {std::vector<std::string>{"convert", cals, "out.pbm"},
          {"convert", "--orientation-rule=relative", cals, "out.pbm"}}) {
      ToolOk(line);
      EXPECT_EQ(ReadNetpbm(dir / "out.pbm"), upright) << relative << " " << line.size();
    }
    json info = Info({cals});
    EXPECT_EQ(info["orientation"]["record"], relative);
    EXPECT_EQ(info["orientation"]["rule"], "relative");
    EXPECT_EQ(info["orientation"]["mirrored"], line_progression == 90) << relative;
  }
}

// 200 and 400 dpi files by ImageMagick and GDAL: info, the PNG's pHYs and
// the TIFF's resolution all say so, as the peers read them back.
TEST_F(Header, DensityComesFromTheHeader) {
  for (int dpi : {200, 400}) {
    std::string d = std::to_string(dpi);
    PeerOk("/usr/bin/convert f.pbm -units PixelsPerInch -density " + d + " CALS:magick.cal && "
           "/usr/bin/convert f.pbm -units PixelsPerInch -density " + d +
           " -compress None f.tif && gdal_translate -q -of CALS f.tif gdal.cal");
    for (const std::string cals : {"magick.cal", "gdal.cal"}) {
      std::string label = cals + " " + d;
      json info = Info({cals});
      EXPECT_EQ(info["density"], dpi) << label;
      EXPECT_EQ(info["density_source"], "header") << label;
      ToolOk({"convert", cals, "out.png"});
      ToolOk({"convert", cals, "out.tif"});
      calstool_test::Run png =
          RunShell(dir.path(), "/usr/bin/identify -units PixelsPerInch -format '%x %y' out.png");
      EXPECT_EQ(png.out, d + " " + d) << label << png.err;
      calstool_test::Run tiff = RunShell(dir.path(), "tiffinfo out.tif");
      EXPECT_NE(tiff.out.find("Resolution: " + d + ", " + d + " pixels/inch"), std::string::npos)
          << label << "\n" << tiff.out;
    }
  }
  // --dpi still overrides the header.
  ToolOk({"convert", "--dpi=600", "gdal.cal", "given.png"});
  calstool_test::Run given =
      RunShell(dir.path(), "/usr/bin/identify -units PixelsPerInch -format '%x' given.png");
  EXPECT_EQ(given.out, "600") << given.err;
  // Without a density record: 300, as the default, with a finding.
  PatchRecord(dir / "magick.cal", 9, "");
  json info = Info({"magick.cal"});
  EXPECT_EQ(info["density"], 300);
  EXPECT_EQ(info["density_source"], "default");
  EXPECT_NE(info["findings"].dump().find("no density record"), std::string::npos)
      << info["findings"];
  calstool_test::Run text = RunTool(dir.path(), {"info", "magick.cal"});
  EXPECT_NE(text.out.find("  density:     300 dpi (default"), std::string::npos) << text.out;
  ToolOk({"convert", "magick.cal", "out.png"});
  calstool_test::Run png =
      RunShell(dir.path(), "/usr/bin/identify -units PixelsPerInch -format '%x' out.png");
  EXPECT_EQ(png.out, "300") << png.err;
}

// Records of the archive's own, shown in file order; a misspelt keyword and
// the absolute rule are findings; bytes that are not text, line ends
// inside a record among them, are escaped so that the JSON stays valid.
TEST_F(Header, RecordsAndFindingsAreShown) {
  PeerOk("/usr/bin/convert f.pbm -orient LeftTop o.tif && /usr/bin/convert o.tif CALS:page.cal");
  PatchRecord(dir / "page.cal", 0, "srcdocid: DRW-1234");
  PatchRecord(dir / "page.cal", 3, "figid: Sheet 2: pump housing");
  PatchRecord(dir / "page.cal", 5, "docls: NONE");
  const char notes[] = "notes: rev\r\nB\0\xff\xc3\xa9";
  PatchRecord(dir / "page.cal", 10, std::string(notes, sizeof notes - 1));

  json info = Info({"page.cal"});
  ASSERT_EQ(info["records"].size(), 16u);
  EXPECT_EQ(info["records"][0], (json{{"keyword", "srcdocid"}, {"value", "DRW-1234"}}));
  EXPECT_EQ(info["records"][3], (json{{"keyword", "figid"}, {"value", "Sheet 2: pump housing"}}));
  EXPECT_EQ(info["records"][10]["value"], "rev\\x0D\\x0AB\\x00\\xFF\xc3\xa9");
  EXPECT_EQ(info["records"][11], (json{{"keyword", ""}, {"value", ""}}));
  EXPECT_EQ(info["orientation"],
            (json{{"record", "270,000"}, {"pel_path", 270}, {"line_progression", 0},
                  {"rule", "absolute"}, {"mirrored", true}, {"turn", 90}, {"source", "header"}}));
  std::vector<std::string> findings;
  for (const json &finding : info["findings"])
    findings.push_back(finding["level"].get<std::string>() + " " + finding["record"].dump() +
                       " " + finding["text"].get<std::string>());
  for (const char *expected :
       {"warning 5 misspelt keyword \"docls\"", "warning 7 line progression 0 with pel path 270",
        "warning 10 the record is written with line ends", "warning 10 the record holds control",
        "warning 10 the record holds bytes that are not ASCII"})
    EXPECT_NE(std::find_if(findings.begin(), findings.end(),
                           [&](const std::string &f) { return f.rfind(expected, 0) == 0; }),
              findings.end())
        << expected << " in " << testing::PrintToString(findings);

  calstool_test::Run text = RunTool(dir.path(), {"info", "page.cal"});
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char *line : {"     0  srcdocid: DRW-1234\n", "     3  figid: Sheet 2: pump housing\n",
                           "    10  notes: rev\\x0D\\x0AB\\x00\\xFF\xc3\xa9\n", "    15  (blank)\n",
                           "  layout:      mirrored, then turned 90 degrees (rorient \"270,000\", "
                           "absolute rule)\n",
                           "    warning, record 5: misspelt keyword \"docls\""})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << " in:\n" << text.out;
}

TEST_F(Header, TheRuleIsForCalsInputsOnly) {
  calstool_test::Run run =
      RunTool(dir.path(), {"convert", "--orientation-rule=absolute", "f.pbm", "out.cal"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--orientation-rule applies only when reading CALS"), std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.cal"));
}

} // namespace
