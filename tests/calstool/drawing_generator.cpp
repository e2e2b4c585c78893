// Writes a PBM line drawing of any size, row by row: a frame, a grid, two
// diagonals, concentric circles and a title block of short strokes. It
// stands in for a real drawing where a test or benchmark needs a large page
// without holding it in memory. A seed moves the circles, the grid and the
// title block, so that no two drawings of a set are alike; a density of 1
// to 10 adds that many bands of notes (rows of lettering-like strokes)
// across the sheet, a hatched area and the speckle of a scan, for the dense
// drawings of an archive.
//   drawing_generator WIDTH HEIGHT OUT.pbm [SEED [DENSITY]]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Ink(std::vector<uint8_t> &row, long width, long from, long to) {
  if (from < 0)
    from = 0;
  if (to >= width)
    to = width - 1;
  for (long x = from; x <= to; ++x)
    row[static_cast<std::size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: drawing_generator WIDTH HEIGHT OUT.pbm [SEED [DENSITY]]\n");
    return 2;
  }
  long width = std::atol(argv[1]);
  long height = std::atol(argv[2]);
  unsigned long seed = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 0;
  long density = argc > 5 ? std::atol(argv[5]) : 0;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "drawing_generator: width and height must be positive\n");
    return 2;
  }
  if (density < 0 || density > 10) {
    std::fprintf(stderr, "drawing_generator: density must be 0 to 10\n");
    return 2;
  }
  std::FILE *out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  std::fprintf(out, "P4\n%ld %ld\n", width, height);
  long unit = std::max(8L, std::min(width, height) / 40);
  long pen = std::max(1L, unit / 12);
  long margin = unit;
  // The seed's placements: fractions of the sheet from a small generator.
  unsigned long state = seed * 2654435761UL + 1;
  auto fraction = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>((state >> 33) % 1000) / 1000.0;
  };
  double cx = seed == 0 ? width / 2.0 : width * (0.25 + 0.5 * fraction());
  double cy = seed == 0 ? height / 2.0 : height * (0.25 + 0.5 * fraction());
  long grid_phase = seed == 0 ? 0 : static_cast<long>(fraction() * 4 * unit);
  std::vector<long> note_tops;
  for (long k = 0; k < density; ++k)
    note_tops.push_back(margin + static_cast<long>(fraction() * (height - 2 * margin - 4 * unit)));
  // Speckle: single dots about one pixel in 2000 / density.
  unsigned long speckle = state;
  auto next_gap = [&speckle, density] {
    speckle = speckle * 6364136223846793005ULL + 1442695040888963407ULL;
    return 1 + static_cast<long>((speckle >> 33) % static_cast<unsigned long>(4000 / density));
  };
  long hatch_left = static_cast<long>(fraction() * width / 2);
  long hatch_top = static_cast<long>(fraction() * height / 2);
  std::vector<uint8_t> row(static_cast<std::size_t>((width + 7) / 8));
  for (long y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    bool frame_row = (y >= margin && y < margin + 2 * pen) ||
                     (y < height - margin && y >= height - margin - 2 * pen);
    bool inside = y >= margin && y < height - margin;
    if (frame_row)
      Ink(row, width, margin, width - margin - 1);
    if (inside) {
      Ink(row, width, margin, margin + 2 * pen - 1);
      Ink(row, width, width - margin - 2 * pen, width - margin - 1);
      // grid
      if ((y - margin + grid_phase) % (4 * unit) < pen)
        for (long x = margin; x < width - margin; x += 2 * pen)
          Ink(row, width, x, x);
      for (long x = margin + 4 * unit - grid_phase; x < width - margin; x += 4 * unit)
        if ((y / pen) % 3 != 0)
          Ink(row, width, x, x + pen / 2);
      // diagonals
      double t = static_cast<double>(y) / static_cast<double>(height);
      long d1 = static_cast<long>(t * width);
      Ink(row, width, d1 - pen, d1 + pen);
      Ink(row, width, width - d1 - pen, width - d1 + pen);
      // circles
      for (long k = 1; k <= 6; ++k) {
        double r = k * unit * 2.5;
        double dy = y - cy;
        double inner = r - pen;
        if (std::fabs(dy) > r)
          continue;
        double outer_dx = std::sqrt(r * r - dy * dy);
        double inner_dx = std::fabs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : 0;
        Ink(row, width, static_cast<long>(cx - outer_dx), static_cast<long>(cx - inner_dx));
        Ink(row, width, static_cast<long>(cx + inner_dx), static_cast<long>(cx + outer_dx));
      }
      // notes: bands of lettering across the sheet, and a hatched area
      for (long top : note_tops)
        if (y > top && y < top + 3 * unit && ((y - top) / pen) % 5 < 3)
          for (long x = margin + unit; x < width - margin - unit; x += 3 * pen)
            if (((x * 7 + y / (5 * pen) * 13 + top) / pen) % 5 != 0)
              Ink(row, width, x, x + pen);
      if (density > 0 && y > hatch_top && y < hatch_top + height / 3)
        for (long x = hatch_left + (y - hatch_top) % (6 * pen); x < hatch_left + width / 3;
             x += 6 * pen)
          Ink(row, width, x, x + pen - 1);
      if (density > 0)
        for (long x = next_gap(); x < width; x += next_gap())
          Ink(row, width, x, x);
      // title block: rows of short strokes like lettering
      long block_top = height - margin - 6 * unit;
      if (y > block_top && y < height - margin - unit && ((y - block_top) / pen) % 5 < 3)
        for (long x = width - margin - 16 * unit; x < width - margin - unit; x += 3 * pen)
          if (((x * 7 + y / (5 * pen) * 13) / pen) % 5 != 0)
            Ink(row, width, x, x + pen);
    }
    if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) {
      std::perror(argv[3]);
      return 1;
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
