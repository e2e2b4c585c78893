// Times the tool's Group 4 decoder against libtiff's on the coded data of
// CALS files, runs interleaved, both decoding from memory; prints each
// decoder's best time and ours as a ratio of libtiff's, after checking that
// both give the same rows. Ours is timed twice: making the rows, and only
// verifying the data (no rows made), as check does.
//   g4_decode_bench ROUNDS FILE.cal...
#include "cals_coded_data.h"
#include "codec/g4_decoder.h"
#include "libtiff_g4.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Decodes every row with libtiff, from a TIFF file built before the clock
// starts; returns the seconds taken, and the last row in last.
double TimeLibtiff(calstool_test::MemoryFile &file, uint32_t width, uint32_t height,
                   std::vector<uint8_t> &last) {
  calstool::TiffMessages messages;
  Clock::time_point start = Clock::now();
  TIFF *tiff = file.Open("r", messages);
  for (uint32_t y = 0; y < height; ++y)
    if (tiff == nullptr || TIFFReadScanline(tiff, last.data(), y, 0) < 0) {
      std::fprintf(stderr, "libtiff failed at row %u\n", y + 1);
      std::exit(1);
    }
  TIFFClose(tiff);
  calstool::ClearPadding(last.data(), width);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Decodes every row with ours, the data given in pieces of 64 KiB as the
// driver gives them; makes the rows' pixels unless last is null.
double TimeOurs(const std::vector<uint8_t> &coded, uint32_t width, uint32_t height,
                std::vector<uint8_t> *last) {
  std::size_t next = 0;
  Clock::time_point start = Clock::now();
  calstool::G4Decoder decoder(
      calstool::CodedInput{[&](uint8_t *out, std::size_t size) {
        std::size_t count = std::min({size, std::size_t{65536}, coded.size() - next});
        std::memcpy(out, coded.data() + next, count);
        next += count;
        return count;
      }},
      width, height, "bench");
  for (uint32_t y = 0; y < height; ++y)
    if (last != nullptr)
      decoder.ReadRow(last->data());
    else
      decoder.SkipRow();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: g4_decode_bench ROUNDS FILE.cal...\n");
    return 2;
  }
  int rounds = std::atoi(argv[1]);
  for (int i = 2; i < argc; ++i) {
    calstool_test::CalsPage page = calstool_test::ReadCals(argv[i]);
    if (page.width == 0) {
      std::fprintf(stderr, "%s: not a CALS file with a page size\n", argv[i]);
      return 1;
    }
    calstool_test::MemoryFile file =
        calstool_test::TiffOfStrip(page.coded, page.width, page.height);
    std::vector<uint8_t> theirs(calstool::RowBytes(page.width));
    std::vector<uint8_t> ours(theirs.size());
    double best_theirs = 1e30, best_ours = 1e30, best_verify = 1e30;
    for (int round = 0; round < rounds; ++round) {
      best_theirs = std::min(best_theirs, TimeLibtiff(file, page.width, page.height, theirs));
      best_ours = std::min(best_ours, TimeOurs(page.coded, page.width, page.height, &ours));
      best_verify =
          std::min(best_verify, TimeOurs(page.coded, page.width, page.height, nullptr));
      if (ours != theirs) {
        std::fprintf(stderr, "%s: the last rows differ\n", argv[i]);
        return 1;
      }
    }
    std::printf("%s: %ux%u, %zu coded bytes: libtiff %.4f s, ours %.4f s (ratio %.2f), ours "
                "verifying %.4f s (ratio %.2f)\n",
                argv[i], page.width, page.height, page.coded.size(), best_theirs, best_ours,
                best_ours / best_theirs, best_verify, best_verify / best_theirs);
  }
  return 0;
}
