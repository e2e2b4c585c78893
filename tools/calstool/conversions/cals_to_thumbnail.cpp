#include "conversions/cals_to_thumbnail.h"

#include "codec/g4_decoder.h"
#include "driver/tool_error.h"
#include "formats/png_file.h"
#include "io/output_file.h"
#include "raster/area_scaler.h"
#include "raster/grey_image.h"
#include "raster/pixel_limit.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace calstool {

namespace {

// The thumbnail's sides as the page lies in the file: the box's fit of the
// upright page, its sides swapped for a quarter turn.
ScaledSize StoredThumbnailSize(const PageAttributes &page, const FitBox &box) {
  bool quarter = page.layout.turn == 90 || page.layout.turn == 270;
  ScaledSize upright = FitInBox(quarter ? page.height : page.width,
                                quarter ? page.width : page.height, box.width, box.height);
  return quarter ? ScaledSize{upright.height, upright.width} : upright;
}

// The page's rows decoded and scaled into the stored thumbnail. With
// partial, decoding stops at the first row that fails and the rows from it
// on count as paper; rows_drawn tells how many were decoded.
GreyImage ScaledStoredPage(CalsReader &reader, const PageAttributes &page, ScaledSize size,
                           bool partial, uint32_t &rows_drawn) {
  AreaScaler scaler(page.width, page.height, size.width, size.height);
  std::vector<uint8_t> row(RowBytes(page.width));
  rows_drawn = 0;
  try {
    CodedInput input{
        [&reader](uint8_t *bytes, std::size_t count) { return reader.Read(bytes, count); }};
    G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
    for (; rows_drawn < page.height; ++rows_drawn) {
      decoder.ReadRow(row.data());
      scaler.AddRow(row.data());
    }
  } catch (const ToolError &) {
    if (!partial)
      throw;
  }
  std::fill(row.begin(), row.end(), 0);
  for (uint32_t y = rows_drawn; y < page.height; ++y)
    scaler.AddRow(row.data());
  return scaler.Finish();
}

// Hatches every thumbnail row that holds any page row from first_missing
// on: grey diagonal stripes, which no drawing's paper looks like.
void HatchMissingRows(GreyImage &image, uint32_t page_height, uint32_t first_missing) {
  auto first = static_cast<uint32_t>(static_cast<uint64_t>(first_missing) * image.height /
                                     page_height);
  for (uint32_t y = first; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = (x + y) % 8 < 2 ? 150 : 225;
}

void WriteGreyPng(const Driver &driver, const GreyImage &image, const std::string &out) {
  OutputTarget target(driver, out);
  PngWriter writer(target.OpenBytes(), image.width, image.height, 0, out, PngRows::Grey);
  for (uint32_t y = 0; y < image.height; ++y)
    writer.WriteRow(image.row(y));
  writer.Finish();
  target.Commit();
}

} // namespace

// The stored rows are scaled as they are decoded into a grey picture of the
// box's size as it lies in the file, and only that small picture is
// mirrored and turned upright: no page-sized buffer, and the mirror and
// turn cost nothing next to the decode.
void CalsToThumbnail(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                     const FitBox &box, uint64_t max_pixels, const std::string &out) {
  CheckPixelLimit(page.width, page.height, max_pixels, reader.name());
  uint32_t rows_drawn = 0;
  GreyImage stored =
      ScaledStoredPage(reader, page, StoredThumbnailSize(page, box), false, rows_drawn);
  WriteGreyPng(driver, LaidOut(std::move(stored), page.layout), out);
}

uint32_t CalsToPartialThumbnail(const Driver &driver, CalsReader &reader,
                                const PageAttributes &page, const FitBox &box,
                                uint64_t max_pixels, const std::string &out) {
  CheckPixelLimit(page.width, page.height, max_pixels, reader.name());
  uint32_t rows_drawn = 0;
  GreyImage stored =
      ScaledStoredPage(reader, page, StoredThumbnailSize(page, box), true, rows_drawn);
  if (rows_drawn == 0)
    return 0;
  if (rows_drawn < page.height)
    HatchMissingRows(stored, page.height, rows_drawn);
  WriteGreyPng(driver, LaidOut(std::move(stored), page.layout), out);
  return rows_drawn;
}

} // namespace calstool
