// CALS to archival PDF (--pdfa) and the header records in every PDF's XMP
// metadata. The verdict on PDF/A-1b is PDFBox Preflight's, run once over
// every file the cases make; qpdf checks each file and shows its objects;
// MuPDF's rendering must match calstool's own PBM; poppler's pdfimages
// gives back the coded bytes. PDF to CALS must then give the records back.
#include "bitmap.h"
#include "cals_coded_data.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using calstool_test::Bitmap;
using calstool_test::ReadNetpbm;
using calstool_test::RunShell;
using calstool_test::RunTool;
using calstool_test::SourcePath;
using nlohmann::json;
using test_support::ReadBytes;
using test_support::WriteBytes;

const std::string kPreflight =
    "/usr/bin/java -cp /usr/share/java/preflight.jar:/usr/share/java/pdfbox2.jar:"
    "/usr/share/java/fontbox2.jar:/usr/share/java/xmpbox.jar:/usr/share/java/commons-logging.jar:"
    "/usr/share/java/javax.activation.jar:/usr/share/java/jaxb-api.jar "
    "org.apache.pdfbox.preflight.Validator_A1b";

std::string Sample(const std::string &file) {
  return SourcePath(std::string(RUZ_SAMPLES_DIR) + "/" + file);
}

// Record index (0 to 15) of a CALS file replaced by text, padded.
void SetRecord(const std::filesystem::path &path, int index, const std::string &text) {
  std::string data = ReadBytes(path);
  data.replace(static_cast<std::size_t>(index) * 128, 128, text + std::string(128 - text.size(), ' '));
  WriteBytes(path, data);
}

class PdfaOutput : public testing::Test {
protected:
  calstool_test::Run Peer(const std::string &command) {
    calstool_test::Run run = RunShell(dir.path(), command);
    EXPECT_EQ(run.status, 0) << command << ": " << run.err;
    return run;
  }

  void ToolOk(const std::vector<std::string> &arguments) {
    calstool_test::Run run = RunTool(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << testing::PrintToString(arguments) << ": " << run.err;
    EXPECT_EQ(run.err, "");
  }

  // calstool convert with the arguments (the PDF last), then qpdf's check.
  void ToPdf(const std::vector<std::string> &arguments) {
    std::vector<std::string> line = {"convert"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    ToolOk(line);
    Peer("/usr/bin/qpdf --check " + line.back());
  }

  // A CALS file of page written by calstool at dpi.
  std::string CalsOf(const Bitmap &page, const std::string &name, int dpi) {
    calstool_test::WriteNetpbm(dir / (name + ".pbm"), page);
    ToolOk({"convert", "--dpi=" + std::to_string(dpi), name + ".pbm", name + ".cal"});
    return name + ".cal";
  }

  // The drawing generator of the build, started as calstool is: under
  // Wine it is a Windows program, which the Linux shell cannot start.
  void Generate(const std::vector<std::string> &arguments) {
#ifdef _WIN32
    int status = -1;
    ASSERT_TRUE(calstool_test::RunProcess(
        dir.path(), std::filesystem::absolute(DRAWING_GENERATOR_PATH).wstring(), arguments,
        dir / ".generator.out", dir / ".generator.err", status));
    EXPECT_EQ(status, 0) << ReadBytes(dir / ".generator.err");
    std::filesystem::remove(dir / ".generator.out");
    std::filesystem::remove(dir / ".generator.err");
#else
    std::string command = calstool_test::Quote(DRAWING_GENERATOR_PATH);
    for (const std::string &argument : arguments)
      command += " " + calstool_test::Quote(argument);
    Peer(command);
#endif
  }

  // MuPDF's drawing of page (from 1) of pdf against calstool's own PBM.
  void DrawnAsCalstoolShows(const std::string &pdf, int page, const std::string &cals, int dpi) {
    Peer("/usr/bin/mutool draw -q -r " + std::to_string(dpi) + " -c mono -o render.pbm " + pdf +
         " " + std::to_string(page));
    ToolOk({"convert", cals, "upright.pbm"});
    EXPECT_EQ(ReadNetpbm(dir / "render.pbm"), ReadNetpbm(dir / "upright.pbm")) << pdf;
  }

  // Preflight's verdict on each file, in one run: its XML report per file,
  // keyed by the file's name.
  std::map<std::string, std::string> Preflight(const std::vector<std::string> &pdfs) {
    std::string list;
    // Names relative to the folder Preflight runs in: a Windows test's
    // own paths mean nothing to the Linux Java that Wine starts.
    for (const std::string &pdf : pdfs)
      list += pdf + "\n";
    WriteBytes(dir / "preflight.txt", list);
    Peer(kPreflight + " xml group preflight.txt");
    std::string report = ReadBytes(dir / "preflight.txt.preflight.xml");
    std::map<std::string, std::string> verdicts;
    std::regex entry("<preflight name=\"([^\"]*)\">([\\s\\S]*?)</preflight>");
    for (std::sregex_iterator at(report.begin(), report.end(), entry), end; at != end; ++at)
      verdicts[(*at)[1]] = (*at)[2];
    return verdicts;
  }

  test_support::TempDir dir;
};

// Every kind of page the archive receives: the samples as one set, each
// of the eight layouts, the usual densities, a 100-page set, records that
// PDF and XML give a meaning to, and a 600 dpi A0 sheet. Preflight finds
// every file valid with no error (one of them written by convert
// --out-dir), and finds the plain PDF of the same
// sample invalid, so that a validator that said yes to anything fails.
TEST_F(PdfaOutput, PreflightFindsEveryArchivalPdfValid) {
  std::vector<std::string> pdfs;
  ToPdf({"--pdfa", Sample("floor-plan-gdal.cal"), Sample("drawing-a4-300dpi.cal"), "samples.pdf"});
  pdfs.push_back("samples.pdf");
  DrawnAsCalstoolShows("samples.pdf", 2, Sample("drawing-a4-300dpi.cal"), 300);

  std::string page = CalsOf(calstool_test::PatternedPage(37, 23), "page", 300);
  const char *layouts[] = {"000,270", "000,090", "090,270", "090,090",
                           "180,270", "180,090", "270,270", "270,090"};
  for (const char *layout : layouts) {
    std::string laid = std::string("laid-") + layout[0] + layout[1] + layout[4] + ".cal";
    std::filesystem::copy_file(dir / page, dir / laid);
    SetRecord(dir / laid, 7, std::string("rorient: ") + layout);
    std::string pdf = laid + ".pdf";
    ToPdf({"--pdfa", laid, pdf});
    DrawnAsCalstoolShows(pdf, 1, laid, 300);
    pdfs.push_back(pdf);
  }
  for (int dpi : {200, 300, 400}) {
    std::string cals = CalsOf(calstool_test::PatternedPage(41, 29), "dpi" + std::to_string(dpi), dpi);
    ToPdf({"--pdfa", cals, cals + ".pdf"});
    DrawnAsCalstoolShows(cals + ".pdf", 1, cals, dpi);
    pdfs.push_back(cals + ".pdf");
  }
  std::vector<std::string> hundred = {"convert", "--pdfa"};
  hundred.insert(hundred.end(), 100, page);
  hundred.push_back("hundred.pdf");
  ToolOk(hundred);
  pdfs.push_back("hundred.pdf");

  std::filesystem::copy_file(dir / page, dir / "odd.cal");
  SetRecord(dir / "odd.cal", 0, "srcdocid: (DWG) \\ 4711) \\( caf\xE9 \xC3\xA9 %41 <&> \x01");
  SetRecord(dir / "odd.cal", 10, "notes: \xFF\xFE unbalanced ( and ]]> end");
  ToPdf({"--pdfa", "odd.cal", "odd.pdf"});
  pdfs.push_back("odd.pdf");

  Generate({"19866", "28087", "a0.pbm"});
  ToolOk({"convert", "--dpi=600", "a0.pbm", "a0.cal"});
  std::filesystem::remove(dir / "a0.pbm");
  ToPdf({"--pdfa", "a0.cal", "a0.pdf"});
  pdfs.push_back("a0.pdf");

  std::filesystem::create_directory(dir / "many");
  ToolOk({"convert", "--pdfa", "--to", "pdf", "--out-dir", "many", "-q",
          Sample("floor-plan-gdal.cal")});
  pdfs.push_back("many/floor-plan-gdal.pdf");

  ToPdf({Sample("drawing-a4-300dpi.cal"), "plain.pdf"});
  pdfs.push_back("plain.pdf");

  std::map<std::string, std::string> verdicts = Preflight(pdfs);
  for (const std::string &pdf : pdfs) {
    SCOPED_TRACE(pdf);
    // Preflight names each file by its name alone.
    const std::string name = std::filesystem::path(pdf).filename().string();
    ASSERT_EQ(verdicts.count(name), 1u);
    const std::string &verdict = verdicts[name];
    if (pdf == "plain.pdf") {
      EXPECT_NE(verdict.find(">false</isValid>"), std::string::npos) << verdict;
    } else {
      EXPECT_NE(verdict.find(">true</isValid>"), std::string::npos) << verdict;
      EXPECT_EQ(verdict.find("<error"), std::string::npos) << verdict;
    }
  }
}

// What PDF/A-1b asks, as qpdf and the bytes show it: PDF 1.4 with the
// binary comment, a cross-reference table and no object streams, a
// trailer /ID, the XMP metadata uncompressed and naming the part and level,
// an OutputIntent whose profile is a grey ICC profile of version 2, no
// /Interpolate; the coded bytes go in unchanged.
TEST_F(PdfaOutput, TheFileIsWhatPdfaOneBAsks) {
  std::string cals = Sample("drawing-a4-300dpi.cal");
  ToPdf({"--pdfa", cals, "a.pdf"});
  std::string bytes = ReadBytes(dir / "a.pdf");
  EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.4\n");
  ASSERT_GT(bytes.size(), 15u);
  for (int i = 10; i < 14; ++i)
    EXPECT_GE(static_cast<unsigned char>(bytes[i]), 128) << "binary comment byte " << i;
  EXPECT_NE(bytes.find("\nxref\n"), std::string::npos);
  EXPECT_EQ(bytes.find("/ObjStm"), std::string::npos);
  EXPECT_EQ(bytes.find("/XRef"), std::string::npos);
  EXPECT_EQ(bytes.find("/Interpolate"), std::string::npos);

  json objects = json::parse(Peer("/usr/bin/qpdf --json=2 --json-key=qpdf a.pdf").out)["qpdf"][1];
  const json &trailer = objects["trailer"]["value"];
  EXPECT_EQ(trailer["/ID"].size(), 2u) << trailer.dump();
  std::string root = trailer["/Root"];
  const json &catalog = objects["obj:" + root]["value"];
  std::string metadata = catalog["/Metadata"];
  const json &metadata_dict = objects["obj:" + metadata]["stream"]["dict"];
  EXPECT_FALSE(metadata_dict.contains("/Filter")) << metadata_dict.dump();
  std::string xmp = Peer("/usr/bin/qpdf --show-object=" + metadata.substr(0, metadata.find(' ')) +
                         " --raw-stream-data a.pdf")
                        .out;
  EXPECT_NE(xmp.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos);
  EXPECT_NE(xmp.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);

  ASSERT_EQ(catalog["/OutputIntents"].size(), 1u);
  std::string intent_id = catalog["/OutputIntents"][0];
  const json &intent = objects["obj:" + intent_id]["value"];
  EXPECT_EQ(intent["/S"], "/GTS_PDFA1");
  std::string profile_id = intent["/DestOutputProfile"];
  EXPECT_EQ(objects["obj:" + profile_id]["stream"]["dict"]["/N"], 1);
  std::string profile = Peer("/usr/bin/qpdf --show-object=" +
                             profile_id.substr(0, profile_id.find(' ')) +
                             " --filtered-stream-data a.pdf")
                            .out;
  ASSERT_GE(profile.size(), 128u);
  EXPECT_EQ(profile[8], 2) << "profile version";
  EXPECT_EQ(profile.substr(12, 4), "mntr");
  EXPECT_EQ(profile.substr(16, 4), "GRAY");
  EXPECT_EQ(profile.substr(36, 4), "acsp");

  Peer("/usr/bin/pdfimages -ccitt a.pdf image");
  calstool_test::CalsPage page = calstool_test::ReadCals(cals);
  EXPECT_TRUE(ReadBytes(dir / "image-000.ccitt") ==
              std::string(page.coded.begin(), page.coded.end()));
}

// A sheet of more than 200 inches would need /UserUnit, which PDF/A-1
// lacks: --pdfa refuses it in one line naming the limit, and the PDF that
// was there stays. --pdfa with any other output is a usage error.
TEST_F(PdfaOutput, APageOfMoreThanTwoHundredInchesIsRefused) {
  std::string long_sheet = CalsOf(calstool_test::PatternedPage(2010, 10), "long", 10);
  WriteBytes(dir / "old.pdf", "precious");
  calstool_test::Run run = RunTool(dir.path(), {"convert", "--pdfa", long_sheet, "old.pdf"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("long.cal"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("201.0 x 1.0 inches"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("at most 200 inches"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(dir / "old.pdf"), "precious");

  std::filesystem::create_directory(dir / "out");
  for (const std::vector<std::string> &line :
       {std::vector<std::string>{"convert", "--pdfa", long_sheet, "long.tif"},
        std::vector<std::string>{"convert", "--pdfa", "--to", "png", "--out-dir", "out", long_sheet}}) {
    calstool_test::Run refused = RunTool(dir.path(), line);
    EXPECT_EQ(refused.status, 2) << testing::PrintToString(line);
    EXPECT_NE(refused.err.find("--pdfa applies only"), std::string::npos) << refused.err;
  }
}

// CALS to PDF to CALS gives every page its 16 records back byte for byte,
// with the same coded bytes, with --pdfa or without, one PDF or a set,
// records holding bytes that neither ASCII nor XML allow. A density record
// written otherwise than calstool writes it still comes back as it was.
TEST_F(PdfaOutput, HeaderRecordsComeBackByteForByte) {
  std::string first = CalsOf(calstool_test::PatternedPage(37, 23, 1), "first", 300);
  std::string second = CalsOf(calstool_test::PatternedPage(23, 37, 2), "second", 200);
  SetRecord(dir / first, 0, "srcdocid: DWG-4711 (rev B) \\ back\\slash");
  SetRecord(dir / first, 3, "figid: caf\xE9 \xC3\xA9 \x01\x7F %41 <tag> & \"q\"");
  SetRecord(dir / first, 13, "   leading spaces, a tab\there, trailing   ");
  SetRecord(dir / second, 10, "notes: second sheet");
  SetRecord(dir / second, 9, "rdensty: 200");
  for (const char *option : {"--pdfa", "--no-verify"}) {
    SCOPED_TRACE(option);
    std::filesystem::remove_all(dir / "back");
    std::filesystem::create_directory(dir / "back");
    ToPdf({option, first, second, "back/set.pdf"});
    ToolOk({"convert", "--to", "cal", "--out-dir", "back", "back/set.pdf"});
    EXPECT_TRUE(ReadBytes(dir / "back/set-001.cal") == ReadBytes(dir / first));
    EXPECT_TRUE(ReadBytes(dir / "back/set-002.cal") == ReadBytes(dir / second));
    ToPdf({option, second, "one.pdf"});
    ToolOk({"convert", "one.pdf", "one.cal"});
    EXPECT_TRUE(ReadBytes(dir / "one.cal") == ReadBytes(dir / second));
  }
}

// The records that describe the page are the ones the page now has when
// they no longer fit it: a mirrored sheet comes back unmirrored with
// calstool's own rorient record and its other records as they were;
// --dpi gives the density record. A PDF whose pages are no longer those
// its metadata lists, and a PDF from another tool, give calstool's own
// header.
TEST_F(PdfaOutput, RecordsThatNoLongerFitThePageAreCalstoolsOwn) {
  std::string sheet = CalsOf(calstool_test::PatternedPage(37, 23), "sheet", 300);
  const std::string fresh = ReadBytes(dir / sheet).substr(0, 2048); // calstool's own header
  SetRecord(dir / sheet, 0, "srcdocid: DWG-1");
  SetRecord(dir / sheet, 10, "notes: kept");
  SetRecord(dir / sheet, 7, "rorient: 000,090"); // mirrored
  ToPdf({sheet, "mirrored.pdf"});
  ToolOk({"convert", "mirrored.pdf", "mirrored.cal"});
  std::string original = ReadBytes(dir / sheet).substr(0, 2048);
  std::string back = ReadBytes(dir / "mirrored.cal").substr(0, 2048);
  for (int record = 0; record < 16; ++record)
    if (record != 7)
      EXPECT_EQ(back.substr(record * 128, 128), original.substr(record * 128, 128)) << record;
  // The driver's own record for the unmirrored rows, in its relative form.
  EXPECT_TRUE(std::regex_match(back.substr(7 * 128, 128),
                               std::regex("rorient: [0-9]{3},270 {112}")))
      << back.substr(7 * 128, 128);
  DrawnAsCalstoolShows("mirrored.pdf", 1, "mirrored.cal", 300);

  SetRecord(dir / sheet, 7, "rorient: 000,270");
  ToPdf({sheet, "plain.pdf"});
  ToolOk({"convert", "--dpi=150", "plain.pdf", "dense.cal"});
  back = ReadBytes(dir / "dense.cal").substr(0, 2048);
  EXPECT_EQ(back.substr(0, 128), ReadBytes(dir / sheet).substr(0, 128));
  EXPECT_EQ(back.substr(9 * 128, 13), "rdensty: 0150");

  ToPdf({sheet, sheet, "two.pdf"});
  Peer("/usr/bin/qpdf two.pdf --pages . 1 -- cut.pdf");
  ToolOk({"convert", "cut.pdf", "cut.cal"});
  EXPECT_EQ(ReadBytes(dir / "cut.cal").substr(0, 2048), fresh);

  ToolOk({"convert", sheet, "sheet.tif"});
  Peer("/usr/bin/tiff2pdf -o peer.pdf sheet.tif");
  ToolOk({"convert", "peer.pdf", "peer.cal"});
  EXPECT_EQ(ReadBytes(dir / "peer.cal").substr(0, 2048), fresh);
}

} // namespace
