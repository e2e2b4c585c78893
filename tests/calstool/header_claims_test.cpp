// Files of a few bytes whose headers claim huge pages, huge chunks or huge
// strips: each is refused with one line that names the file and the limit,
// in bounded memory and time, and the output that was there stays as it
// was, with no temporary file left beside it. A page within the limits is
// still read, an interlaced PNG too, in the same bounded memory.
//
// On Linux, outside the sanitizer builds (whose shadow memory alone is far
// larger), calstool runs under a 64 MiB bound on its address space, so an
// allocation that follows a claim fails the run.
#include "bitmap.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ToolRun = calstool_test::Run;
using test_support::TempDir;

constexpr int kMemoryLimitKiB = 64 * 1024;
constexpr auto kTimeLimit = std::chrono::seconds(30);
const std::string kPrecious = "an output that must survive";

// calstool with these arguments, under the memory bound where it applies.
ToolRun RunBounded(const std::filesystem::path &dir, const std::vector<std::string> &arguments) {
#ifdef CALSTOOL_BOUND_MEMORY
  std::string command = "ulimit -v " + std::to_string(kMemoryLimitKiB) + " && " +
                        calstool_test::Quote(CALSTOOL_PATH);
  for (const std::string &argument : arguments)
    command += " " + calstool_test::Quote(argument);
  return calstool_test::RunShell(dir, command);
#else
  static bool told = false;
  if (!told)
    std::printf("memory is not bounded here: the bound is applied on Linux outside the "
                "sanitizer builds (the emulator and the sanitizers reserve far more)\n");
  told = true;
  return calstool_test::RunTool(dir, arguments);
#endif
}

std::string BigEndian32(uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes += static_cast<char>(value >> shift);
  return bytes;
}

uint32_t Crc32(const std::string &bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// A PNG chunk; its length field says claimed_length when that is given.
std::string Chunk(const std::string &type, const std::string &data, int64_t claimed_length = -1) {
  uint32_t length = claimed_length < 0 ? static_cast<uint32_t>(data.size())
                                       : static_cast<uint32_t>(claimed_length);
  return BigEndian32(length) + type + data + BigEndian32(Crc32(type + data));
}

// The signature and a header of a grey PNG of this size.
std::string PngStart(uint32_t width, uint32_t height, bool interlaced, uint8_t depth = 1) {
  std::string header = BigEndian32(width) + BigEndian32(height) + static_cast<char>(depth) +
                       std::string(3, '\0') + static_cast<char>(interlaced ? 1 : 0);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header);
}

// A PNG whose image data is one zlib stream of ten zero bytes: a filter
// byte and a few rows' worth, far from a whole page.
std::string PngWithLittleData(uint32_t width, uint32_t height, bool interlaced) {
  const std::string ten_zeros("\x78\x9c\x63\x60\x80\x01\x00\x00\x0a\x00\x01", 11);
  return PngStart(width, height, interlaced) + Chunk("IDAT", ten_zeros) + Chunk("IEND", "");
}

// A PNG of 8 x 8 pixels, then the start of a chunk that claims 0x7ffffff0
// bytes.
std::string PngWithHugeChunk(const std::string &type) {
  return PngStart(8, 8, false) + BigEndian32(0x7ffffff0) + type + "abc";
}

// A little-endian TIFF of one bilevel or grey strip, 16 bytes of data
// after its directory, with these values for its entries (a SHORT value
// sits in the low bytes of the entry's four).
std::string Tiff(uint32_t width, uint32_t height, uint16_t bits, uint32_t strip_bytes,
                 uint16_t compression = 1) {
  struct Entry {
    uint16_t tag, type;
    uint32_t value;
  };
  const uint32_t data_offset = 8 + 2 + 12 * 8 + 4;
  const Entry entries[] = {{256, 4, width}, {257, 4, height},        {258, 3, bits},
                           {259, 3, compression}, {262, 3, 0},       {273, 4, data_offset},
                           {278, 4, height},      {279, 4, strip_bytes}};
  auto little = [](uint32_t value, int bytes) {
    std::string out;
    for (int k = 0; k < bytes; ++k)
      out += static_cast<char>(value >> (8 * k));
    return out;
  };
  std::string tiff = std::string("II*\0", 4) + little(8, 4) + little(8, 2);
  for (const Entry &entry : entries)
    tiff += little(entry.tag, 2) + little(entry.type, 2) + little(1, 4) + little(entry.value, 4);
  return tiff + little(0, 4) + std::string(16, '\0');
}

struct ClaimCase {
  const char *label;
  const char *input; // its name
  std::string bytes;
  std::vector<std::string> options;
  std::string says; // the line after "calstool: ", whole or its start
};

const std::string kOverTwoGigapixels =
    "over the limit of 2000000000 (give --max-pixels=N to allow more)";

TEST(HeaderClaims, RefusedInOneLineInBoundedMemoryAndTimeKeepingTheOutput) {
  const ClaimCase cases[] = {
      {"interlaced PNG of 200000 x 200000", "in.png", PngWithLittleData(200000, 200000, true), {},
       "in.png: the page is 200000 x 200000 = 40000000000 pixels, " + kOverTwoGigapixels + "\n"},
      {"interlaced PNG within the cap, with a few rows of data", "in.png",
       PngWithLittleData(40000, 40000, true), {},
       "in.png: the PNG data is damaged or cut short ("},
      {"PNG wider than a CALS page", "in.png", PngWithLittleData(1000000, 1, false), {},
       "in.png: the PNG page is 1000000 x 1 pixels, larger than a CALS page holds (at most "
       "999999 on a side)\n"},
      {"PNG over a cap given", "in.png", PngWithLittleData(100, 100, false),
       {"--max-pixels=9999"},
       "in.png: the page is 100 x 100 = 10000 pixels, over the limit of 9999 (give "
       "--max-pixels=N to allow more)\n"},
      {"PNG text chunk of 2 GiB", "in.png", PngWithHugeChunk("tEXt"), {},
       "in.png: not a readable PNG file (the PNG data ends early)\n"},
      {"PNG calibration chunk of 2 GiB", "in.png", PngWithHugeChunk("pCAL"), {},
       "in.png: not a readable PNG file (the PNG data ends early)\n"},
      {"PNG unknown chunk of 2 GiB", "in.png", PngWithHugeChunk("quIt"), {},
       "in.png: not a readable PNG file (the PNG data ends early)\n"},
      {"TIFF 10^9 pixels wide", "in.tif", Tiff(1000000000, 1, 16, 16), {},
       "in.tif: the TIFF page is 1000000000 x 1 pixels, larger than a CALS page holds (at most "
       "999999 on a side)\n"},
      {"TIFF over the default cap", "in.tif", Tiff(999999, 999999, 1, 16), {},
       "in.tif: the page is 999999 x 999999 = 999998000001 pixels, " + kOverTwoGigapixels + "\n"},
      {"TIFF over a cap given", "in.tif", Tiff(64, 64, 8, 16), {"--max-pixels=4000"},
       "in.tif: the page is 64 x 64 = 4096 pixels, over the limit of 4000 (give --max-pixels=N "
       "to allow more)\n"},
      {"TIFF strip claiming 2 GiB of a 126-byte file", "in.tif",
       Tiff(20000, 20000, 8, 0x7fffffff, 8), {},
       "in.tif: the TIFF data is damaged or cut short at row 1 of 20000 ("},
      {"PBM over the default cap", "in.pbm", "P4\n999999 999999\n", {},
       "in.pbm: the page is 999999 x 999999 = 999998000001 pixels, " + kOverTwoGigapixels + "\n"},
      {"PBM over a cap given", "in.pbm", "P1\n10 10\n", {"--max-pixels=99"},
       "in.pbm: the page is 10 x 10 = 100 pixels, over the limit of 99 (give --max-pixels=N to "
       "allow more)\n"},
  };
  for (const ClaimCase &c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    test_support::WriteBytes(dir / c.input, c.bytes);
    test_support::WriteBytes(dir / "out.cal", kPrecious);
    std::vector<std::string> arguments = {"convert", c.input};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("out.cal");

    auto start = std::chrono::steady_clock::now();
    ToolRun run = RunBounded(dir.path(), arguments);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeLimit);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("calstool: " + c.says, 0), 0u) << run.err;
    EXPECT_EQ(test_support::ReadBytes(dir / "out.cal"), kPrecious);
    EXPECT_EQ(calstool_test::FilesIn(dir.path()),
              (std::vector<std::string>{c.input, "out.cal"}));
  }
}

// An interlaced page of 12 Mpx comes whole before its first row goes out:
// held as packed rows, it fits the same bound, and its pixels are what
// ImageMagick wrote.
TEST(HeaderClaims, AnInterlacedPageWithinTheLimitsIsReadInBoundedMemory) {
  TempDir dir;
  calstool_test::Bitmap page = calstool_test::PatternedPage(4000, 3001, 11);
  calstool_test::WriteNetpbm(dir / "in.pbm", page);
  ToolRun peer =
      calstool_test::RunShell(dir.path(), "/usr/bin/convert in.pbm -interlace PNG in.png");
  ASSERT_EQ(peer.status, 0) << peer.err;
  ToolRun run = RunBounded(dir.path(), {"convert", "in.png", "page.cal"});
  ASSERT_EQ(run.status, 0) << run.err;
  run = calstool_test::RunTool(dir.path(), {"convert", "page.cal", "out.pbm"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(calstool_test::ReadNetpbm(dir / "out.pbm"), page);
}

} // namespace
