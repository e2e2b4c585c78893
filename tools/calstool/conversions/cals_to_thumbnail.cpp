#include "conversions/cals_to_thumbnail.h"

#include "codec/g4_decoder.h"
#include "formats/png_file.h"
#include "io/output_file.h"
#include "raster/area_scaler.h"
#include "raster/grey_image.h"

#include <utility>
#include <vector>

namespace calstool {

// The stored rows are scaled as they are decoded into a grey picture of the
// box's size as it lies in the file (its sides swapped for a quarter turn),
// and only that small picture is mirrored and turned upright: no page-sized
// buffer, and the mirror and turn cost nothing next to the decode.
void CalsToThumbnail(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                     const FitBox &box, const std::string &out) {
  bool quarter = page.layout.turn == 90 || page.layout.turn == 270;
  uint32_t upright_width = quarter ? page.height : page.width;
  uint32_t upright_height = quarter ? page.width : page.height;
  ScaledSize fitted = FitInBox(upright_width, upright_height, box.width, box.height);
  uint32_t stored_width = quarter ? fitted.height : fitted.width;
  uint32_t stored_height = quarter ? fitted.width : fitted.height;

  CodedInput input{
      [&reader](uint8_t *bytes, std::size_t size) { return reader.Read(bytes, size); }};
  G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
  AreaScaler scaler(page.width, page.height, stored_width, stored_height);
  std::vector<uint8_t> row(RowBytes(page.width));
  for (uint32_t y = 0; y < page.height; ++y) {
    decoder.ReadRow(row.data());
    scaler.AddRow(row.data());
  }
  GreyImage upright = LaidOut(scaler.Finish(), page.layout);

  OutputTarget target(driver, out);
  PngWriter writer(target.OpenBytes(), upright.width, upright.height, 0, out, PngRows::Grey);
  for (uint32_t y = 0; y < upright.height; ++y)
    writer.WriteRow(upright.row(y));
  writer.Finish();
  target.Commit();
}

} // namespace calstool
