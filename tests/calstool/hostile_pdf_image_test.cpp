// PDFs whose image data lies: a JPEG cut short or claiming a huge page, a
// predictor whose rows are not the image's, bytes after a whole PDF. Each
// is refused with one line of calstool's own (or read, when it is whole),
// in bounded memory and time, and a refused one leaves no file behind.
// Then each library calstool reads with (libjpeg, libpng, libtiff,
// libqpdf) is made to warn, as a peer tool built on it shows, and
// standard error holds calstool's one line and nothing of the library's.
//
// The files are written byte by byte here, so that each holds exactly the
// fault it shows. Peak memory is measured on Linux outside the sanitizer
// builds, whose shadow memory is far larger.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr long kPeakLimitKiB = 256 * 1024;
constexpr double kTimeLimitSeconds = 3;

// calstool with these arguments in dir, and its peak memory in KiB where
// it is measured (-1 elsewhere). GNU time writes the figure outside dir.
calstool_test::Run RunMeasured(const std::filesystem::path &dir,
                               const std::vector<std::string> &arguments, long &peak_kib) {
  peak_kib = -1;
#ifdef CALSTOOL_BOUND_MEMORY
  TempDir figures;
  std::string command = "/usr/bin/time -q -f %M -o " +
                        calstool_test::Quote((figures / "peak").string()) + " " +
                        calstool_test::Quote(CALSTOOL_PATH);
  for (const std::string &argument : arguments)
    command += " " + calstool_test::Quote(argument);
  calstool_test::Run run = calstool_test::RunShell(dir, command);
  peak_kib = std::atol(ReadBytes(figures / "peak").c_str());
  return run;
#else
  return calstool_test::RunTool(dir, arguments);
#endif
}

std::string Big16(uint32_t value) {
  return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

// A PDF of one page, 72 points square, that draws one image XObject with
// this dictionary (without /Type, /Subtype and /Length) and these coded
// bytes; its cross-reference table and trailer are as a writer makes them.
std::string OnePagePdf(const std::string &image_dict, const std::string &data) {
  const std::string content = "q 72 0 0 72 0 0 cm /Im0 Do Q";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Resources << /XObject << /Im0 4 0 R "
      ">> >> /Contents 5 0 R >>",
      "<< /Type /XObject /Subtype /Image " + image_dict + " /Length " +
          std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// Bytes in a zlib stream of one stored block (at most 65535 of them).
std::string Stored(const std::string &bytes) {
  uint32_t a = 1, b = 0;
  for (char c : bytes) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  auto little16 = [](uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
  };
  return std::string("\x78\x01\x01", 3) + little16(static_cast<uint32_t>(bytes.size())) +
         little16(~static_cast<uint32_t>(bytes.size()) & 0xFFFF) + bytes + Big16(b) + Big16(a);
}

// An 8 x 8 grey page: ink (sample 0) on the diagonals, paper (255) else.
calstool_test::Bitmap Crossed() {
  calstool_test::Bitmap page{8, 8, {}};
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x)
      page.pixels.push_back(x == y || x + y == 7 ? 1 : 0);
  return page;
}

std::string GreySamples(const calstool_test::Bitmap &page) {
  std::string samples;
  for (uint8_t pixel : page.pixels)
    samples += static_cast<char>(pixel != 0 ? 0 : 255);
  return samples;
}

const std::string kGrey8 = "/Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 ";

// The crossed page in Flate, under these decode parameters.
std::string FlatePdf(const std::string &parameters) {
  return OnePagePdf(kGrey8 + "/Filter /FlateDecode /DecodeParms << " + parameters + " >>",
                    Stored(GreySamples(Crossed())));
}

// JPEG data of 8 bits, one sample a pixel in every component, whose
// Huffman tables hold one code each: "0", for a DC difference of 0 and for
// the end of a block. Each bit of zeros in a scan is then half a block.
std::string Segment(uint8_t marker, const std::string &body) {
  return std::string{'\xFF', static_cast<char>(marker)} +
         Big16(static_cast<uint32_t>(body.size() + 2)) + body;
}

std::string JpegStart(uint32_t width, uint32_t height, bool progressive, char components = 1) {
  std::string one_code = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
  std::string frame = "\x08" + Big16(height) + Big16(width) + components;
  for (char id = 1; id <= components; ++id)
    frame += id + std::string("\x11\x00", 2);
  return std::string("\xFF\xD8", 2) +
         Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01')) +
         Segment(progressive ? 0xC2 : 0xC0, frame) +
         Segment(0xC4, std::string(1, '\x00') + one_code) +
         Segment(0xC4, std::string(1, '\x10') + one_code);
}

// A scan of the first component alone.
std::string JpegScan(uint8_t first, uint8_t last, uint8_t approximation) {
  return Segment(0xDA, std::string("\x01\x01\x00", 3) + static_cast<char>(first) +
                           static_cast<char>(last) + static_cast<char>(approximation));
}

const std::string kJpegEnd("\xFF\xD9", 2);

std::string JpegPdf(uint32_t width, uint32_t height, const std::string &jpeg,
                    const std::string &colour_space = "/DeviceGray") {
  return OnePagePdf("/Width " + std::to_string(width) + " /Height " + std::to_string(height) +
                        " /ColorSpace " + colour_space + " /BitsPerComponent 8 /Filter /DCTDecode",
                    jpeg);
}

// A progressive JPEG of one block in 127 scans, each in order: the DC
// coefficient, each AC coefficient's first bits, then each one's last.
std::string ManyScanJpeg() {
  std::string jpeg = JpegStart(8, 8, true) + JpegScan(0, 0, 0x00) + std::string(1, '\0');
  for (uint8_t approximation : {0x01, 0x10})
    for (uint8_t k = 1; k < 64; ++k)
      jpeg += JpegScan(k, k, approximation) + std::string(1, '\0');
  return jpeg + kJpegEnd;
}

struct HostileCase {
  const char *label;
  std::string pdf;
  std::string says; // the line after "calstool: in.pdf: "; empty when it is read
};

TEST(HostilePdfImage, RefusedInOneLineOrReadInBoundedMemoryAndTime) {
  const std::string whole = FlatePdf("/Predictor 1");
  std::string cut_with_mark = OnePagePdf(kGrey8 + "/Filter /FlateDecode", Stored("%%EOF"));
  cut_with_mark = cut_with_mark.substr(0, cut_with_mark.find("endstream")) + std::string(2048, 'x');
  const std::string damaged_jpeg =
      "page 1: the page's image data is damaged or cut short after row ";
  const HostileCase cases[] = {
      {"a JPEG claiming 44000 x 44000 whose scan an end marker cuts short",
       JpegPdf(44000, 44000,
               JpegStart(44000, 44000, false) + JpegScan(0, 63, 0) + std::string(8, '\0') +
                   kJpegEnd),
       damaged_jpeg + "0 of 44000 (Corrupt JPEG data: premature end of data segment)\n"},
      {"a JPEG whose data ends with no end marker",
       JpegPdf(44000, 44000,
               JpegStart(44000, 44000, false) + JpegScan(0, 63, 0) + std::string(8, '\0')),
       damaged_jpeg + "0 of 44000 (Premature end of JPEG file)\n"},
      {"a JPEG cut after its first two rows of blocks",
       JpegPdf(16, 64,
               JpegStart(16, 64, false) + JpegScan(0, 63, 0) + std::string(1, '\0') + kJpegEnd),
       damaged_jpeg + "16 of 64 (Corrupt JPEG data: premature end of data segment)\n"},
      {"a progressive JPEG of 127 scans", JpegPdf(8, 8, ManyScanJpeg()),
       damaged_jpeg + "0 of 8 (more than 100 scans)\n"},
      {"a progressive JPEG of 16000 x 16000 cut short in its first scan",
       JpegPdf(16000, 16000,
               JpegStart(16000, 16000, true) + JpegScan(0, 0, 0) + std::string(8, '\0') + kJpegEnd),
       damaged_jpeg + "0 of 16000 (Corrupt JPEG data: premature end of data segment)\n"},
      {"a JPEG of 20000 x 20000 in three colours, a scan each",
       JpegPdf(20000, 20000,
               JpegStart(20000, 20000, false, 3) + JpegScan(0, 63, 0) + std::string(8, '\0') +
                   kJpegEnd,
               "/DeviceRGB"),
       "page 1: the page's JPEG image would take more than 1024 MiB to decode\n"},
      {"a predictor of 10^9 columns", FlatePdf("/Predictor 12 /Columns 1000000000"),
       "page 1: the page's image predictor has rows of 1000000000 bytes (/Columns 1000000000, "
       "/Colors 1, /BitsPerComponent 8), not the 8 bytes of the image's rows\n"},
      {"a predictor of three colours for a grey image",
       FlatePdf("/Predictor 15 /Columns 8 /Colors 3"),
       "page 1: the page's image predictor has rows of 24 bytes (/Columns 8, /Colors 3, "
       "/BitsPerComponent 8), not the 8 bytes of the image's rows\n"},
      {"a predictor of 3 bits a component", FlatePdf("/Predictor 2 /Columns 8 /BitsPerComponent 3"),
       "page 1: the page's image predictor has no usable row size (/Columns 8, /Colors 1, "
       "/BitsPerComponent 3)\n"},
      {"a predictor of 8.5 columns", FlatePdf("/Predictor 10 /Columns 8.5"),
       "page 1: the page's image predictor has a /Columns that is no whole number\n"},
      {"a PDF cut short in a stream that holds %%EOF, then other bytes", cut_with_mark,
       "the PDF is cut short (it does not end with %%EOF)\n"},
      {"a whole PDF followed by 2 KiB of other bytes", whole + std::string(2048, '\x1A'), ""},
  };
  for (const HostileCase &c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / "in.pdf", c.pdf);
    long peak_kib = 0;
    auto start = std::chrono::steady_clock::now();
    calstool_test::Run run = RunMeasured(dir.path(), {"convert", "in.pdf", "out.cal"}, peak_kib);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              kTimeLimitSeconds);
    EXPECT_LT(peak_kib, kPeakLimitKiB);
    if (!c.says.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "calstool: in.pdf: " + c.says);
      EXPECT_EQ(calstool_test::FilesIn(dir.path()), std::vector<std::string>{"in.pdf"});
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(calstool_test::RunTool(dir.path(), {"convert", "out.cal", "out.pbm"}).status, 0);
    EXPECT_EQ(calstool_test::ReadNetpbm(dir / "out.pbm"), Crossed());
  }
}

// A little-endian TIFF with its directory's last entry made a tag libtiff
// does not know.
std::string WithUnknownLastTag(std::string tiff) {
  auto little = [&tiff](std::size_t at, int bytes) {
    uint32_t value = 0;
    for (int k = bytes - 1; k >= 0; --k)
      value = value << 8 | static_cast<uint8_t>(tiff[at + static_cast<std::size_t>(k)]);
    return value;
  };
  std::size_t directory = little(4, 4);
  std::size_t last = directory + 2 + 12 * (little(directory, 2) - 1);
  tiff[last] = static_cast<char>(65000 & 0xFF);
  tiff[last + 1] = static_cast<char>(65000 >> 8);
  return tiff;
}

struct WarningCase {
  const char *label;
  std::string input; // its name in the run
  std::string bytes;
  std::string peer_input; // the bytes of the library's format, as a peer reads them
  std::string peer_bytes;
  std::string peer;      // the peer's command
  std::string peer_says; // in what the peer prints, the library's warning
  // calstool's whole standard error; a # stands for a row number that
  // depends on how the peer coded the file.
  std::string says;
};

bool SaysAsExpected(const std::string &err, const std::string &says) {
  std::size_t row = says.find('#');
  if (row == std::string::npos)
    return err == says;
  std::string before = says.substr(0, row), after = says.substr(row + 1);
  if (err.size() <= before.size() + after.size() || err.compare(0, before.size(), before) != 0 ||
      err.compare(err.size() - after.size(), after.size(), after) != 0)
    return false;
  std::string number = err.substr(before.size(), err.size() - before.size() - after.size());
  return number.find_first_not_of("0123456789") == std::string::npos;
}

TEST(LibraryMessages, NoLibraryWarningReachesStandardError) {
  TempDir made;
  WriteBytes(made / "page.pbm", "P1\n8 8\n10000001 01000010 00100100 00011000 00011000 00100100 "
                                "01000010 10000001\n");
  ASSERT_EQ(calstool_test::RunShell(made.path(),
                                    "/usr/bin/convert page.pbm page.png && "
                                    "/usr/bin/convert page.pbm -compress none page.tif && "
                                    "/usr/bin/convert -size 64x64 gradient: -compress jpeg "
                                    "jpeg.tif")
                .status,
            0);
  // After the header, a private chunk whose checksum is wrong, which libpng
  // warns of and passes; cut in its image data, the file then fails.
  std::string png = ReadBytes(made / "page.png");
  png.insert(33, std::string("\0\0\0\x04prIvabcd\0\0\0\0", 16));
  std::string cut_png = png.substr(0, png.find("IDAT") + 10);
  std::string tiff = WithUnknownLastTag(ReadBytes(made / "page.tif"));
  // An end marker inside the JPEG strip's scan, which libtiff's JPEG codec
  // hears of from libjpeg.
  std::string jpeg_tiff = ReadBytes(made / "jpeg.tif");
  jpeg_tiff.replace(jpeg_tiff.rfind("\xFF\xDA") + 40, 2, "\xFF\xD9");
  std::string jpeg =
      JpegStart(16, 64, false) + JpegScan(0, 63, 0) + std::string(1, '\0') + kJpegEnd;
  std::string whole = FlatePdf("/Predictor 1");
  std::string wrong_startxref = whole.substr(0, whole.rfind("startxref\n") + 10) + "9\n%%EOF\n";
  std::vector<WarningCase> cases = {
      {"libjpeg: corrupt data", "in.pdf", JpegPdf(16, 64, jpeg), "peer.jpg", jpeg,
       "/usr/bin/convert peer.jpg peer.pgm", "Corrupt JPEG data: premature end of data segment",
       "calstool: in.pdf: page 1: the page's image data is damaged or cut short after row 16 of "
       "64 (Corrupt JPEG data: premature end of data segment)\n"},
      {"libpng: a checksum error, read past", "in.png", png, "peer.png", png,
       "/usr/bin/identify peer.png", "prIv: CRC error", ""},
      {"libpng: a checksum error, then data cut short", "in.png", cut_png, "peer.png", cut_png,
       "/usr/bin/identify peer.png", "prIv: CRC error",
       "calstool: in.png: the PNG data is damaged or cut short (the PNG data ends early)\n"},
      {"libtiff: an unknown tag", "in.tif", tiff, "peer.tif", tiff, "/usr/bin/tiffinfo peer.tif",
       "Unknown field with tag 65000", ""},
      {"libqpdf: a wrong startxref, mended", "in.pdf", wrong_startxref, "peer.pdf", wrong_startxref,
       "/usr/bin/qpdf --check peer.pdf", "xref not found", ""},
  };
  // The Windows build's libtiff has no JPEG codec.
#ifndef _WIN32
  cases.push_back({"libjpeg in libtiff: corrupt data", "in.tif", jpeg_tiff, "peer.tif", jpeg_tiff,
                   "/usr/bin/tiffinfo -D peer.tif",
                   "Corrupt JPEG data: premature end of data segment",
                   "calstool: in.tif: the TIFF data is damaged or cut short at row # of 64 "
                   "(JPEGLib: Corrupt JPEG data: premature end of data segment)\n"});
#endif
  for (const WarningCase &c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    WriteBytes(dir / c.peer_input, c.peer_bytes);
    calstool_test::Run peer = calstool_test::RunShell(dir.path(), c.peer);
    EXPECT_NE((peer.out + peer.err).find(c.peer_says), std::string::npos) << peer.out << peer.err;
    WriteBytes(dir / c.input, c.bytes);
    calstool_test::Run run = calstool_test::RunTool(dir.path(), {"convert", c.input, "out.cal"});
    EXPECT_EQ(run.status, c.says.empty() ? 0 : 1);
    EXPECT_TRUE(SaysAsExpected(run.err, c.says)) << run.err;
  }
}

} // namespace
