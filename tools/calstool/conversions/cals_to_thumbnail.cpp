#include "conversions/cals_to_thumbnail.h"

#include "codec/g4_decoder.h"
#include "conversions/conversions.h"
#include "driver/tool_error.h"
#include "formats/png_file.h"
#include "io/output_file.h"
#include "raster/area_scaler.h"
#include "raster/grey_image.h"
#include "raster/pixel_limit.h"

#include <algorithm>
#include <limits>
#include <optional>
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

// Grey diagonal stripes, which no drawing's paper looks like, over row y
// of the thumbnail as stored: where the page's data was lost.
void Hatch(uint8_t *row, uint32_t width, uint32_t y) {
  for (uint32_t x = 0; x < width; ++x)
    row[x] = (x + y) % 8 < 2 ? 150 : 225;
}

} // namespace

// What a thumbnail holds while the page's rows come in: its writer when it
// goes out as it is drawn, the scaler, and the picture held whole for a
// turned page or one written later.
struct PartialThumbnail::Drawing {
  Drawing(const PageAttributes &page, ScaledSize stored, OutputTarget *target)
      : page(page), stored(stored), quarter(page.layout.turn == 90 || page.layout.turn == 270),
        held_whole(page.layout.turn != 0 || target == nullptr),
        held{stored.width, stored.height, {}}, shown(stored.width),
        scaler(page.width, page.height, stored.width, stored.height,
               [this](const uint8_t *grey) { Emit(grey); }) {
    if (target != nullptr)
      writer.emplace(target->OpenBytes(), quarter ? stored.height : stored.width,
                     quarter ? stored.width : stored.height, 0, target->name(), PngRows::Grey);
    if (held_whole)
      held.pixels.reserve(static_cast<std::size_t>(stored.width) * stored.height);
  }

  // A grey row as stored: hatched from the break on, then written, or held.
  void Emit(const uint8_t *grey) {
    if (emitted >= hatched_from)
      Hatch(shown.data(), stored.width, emitted);
    else
      std::copy(grey, grey + stored.width, shown.begin());
    if (held_whole) {
      held.pixels.insert(held.pixels.end(), shown.begin(), shown.end());
    } else {
      if (page.layout.mirrored)
        std::reverse(shown.begin(), shown.end());
      writer->WriteRow(shown.data());
    }
    ++emitted;
  }

  // The held picture laid out upright, a row at a time.
  void WriteHeld(PngWriter &out) {
    shown.resize(quarter ? stored.height : stored.width);
    for (uint32_t y = 0; y < (quarter ? stored.width : stored.height); ++y) {
      LaidOutRow(held, page.layout, y, shown.data());
      out.WriteRow(shown.data());
    }
  }

  const PageAttributes page;
  const ScaledSize stored;
  const bool quarter;
  const bool held_whole;
  std::optional<PngWriter> writer;
  GreyImage held;
  std::vector<uint8_t> shown;
  uint32_t hatched_from = std::numeric_limits<uint32_t>::max();
  uint32_t emitted = 0;
  AreaScaler scaler;
  uint32_t rows_drawn = 0;
};

PartialThumbnail::PartialThumbnail(const PageAttributes &page, const FitBox &box,
                                   uint64_t max_pixels, OutputTarget *target,
                                   const std::string &subject) {
  CheckPixelLimit(page.width, page.height, max_pixels, subject);
  drawing_ = std::make_unique<Drawing>(page, StoredThumbnailSize(page, box), target);
}

PartialThumbnail::~PartialThumbnail() = default;

void PartialThumbnail::AddRow(const uint32_t *changes) {
  drawing_->scaler.AddRow(changes);
  ++drawing_->rows_drawn;
}

// The rows that did not come are scaled as paper and hatched over: every
// thumbnail row that holds a page row from the break on, none of which has
// gone out yet, as each waits for its last page row. A scaled picture
// that is held is laid out only as it is written.
uint32_t PartialThumbnail::Finish() {
  Drawing &drawing = *drawing_;
  const PageAttributes &page = drawing.page;
  if (drawing.rows_drawn == 0)
    return 0;
  if (drawing.rows_drawn < page.height) {
    drawing.hatched_from = static_cast<uint32_t>(static_cast<uint64_t>(drawing.rows_drawn) *
                                                 drawing.stored.height / page.height);
    const uint32_t paper[] = {page.width};
    for (uint32_t y = drawing.rows_drawn; y < page.height; ++y)
      drawing.scaler.AddRow(paper);
  }
  drawing.scaler.Finish();
  if (drawing.writer) {
    if (drawing.held_whole)
      drawing.WriteHeld(*drawing.writer);
    drawing.writer->Finish();
  }
  return drawing.rows_drawn;
}

void PartialThumbnail::Write(OutputTarget &target) {
  Drawing &drawing = *drawing_;
  const ScaledSize &stored = drawing.stored;
  PngWriter writer(target.OpenBytes(), drawing.quarter ? stored.height : stored.width,
                   drawing.quarter ? stored.width : stored.height, 0, target.name(),
                   PngRows::Grey);
  drawing.WriteHeld(writer);
  writer.Finish();
}

namespace {

// The stored rows are scaled as they are decoded into the thumbnail as it
// lies in the file. A page shown unturned goes out a row at a time as the
// scaler finishes each (mirrored on the way when it must be): memory stays
// a few rows. A turned page's thumbnail is held whole, and only that small
// picture is turned: never a page-sized buffer.
//
// With partial, decoding stops at the first row that fails and the page
// from that row on is hatched; nothing is written when not one row decodes.
// Returns the rows decoded.
uint32_t WriteThumbnail(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                        const FitBox &box, uint64_t max_pixels, bool partial,
                        const std::string &out, LinksAtOutputs links) {
  OutputTarget target(driver, out, links);
  PartialThumbnail thumbnail(page, box, max_pixels, &target, reader.name());
  try {
    CodedInput input{
        [&reader](uint8_t *bytes, std::size_t count) { return reader.Read(bytes, count); }};
    G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
    for (uint32_t y = 0; y < page.height; ++y) {
      decoder.SkipRow();
      thumbnail.AddRow(decoder.changes());
    }
  } catch (const ToolError &) {
    if (!partial)
      throw;
  }
  uint32_t rows = thumbnail.Finish();
  if (rows > 0) // else the target goes without its file
    target.Commit();
  return rows;
}

} // namespace

// A page that fits the box is not scaled: its thumbnail is the page itself,
// every pixel black or white. It goes out as the plain conversion writes it,
// a 1-bit PNG turned in bounded memory, where the scaler's path would hold a
// turned page whole at a byte a pixel.
void CalsToThumbnail(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                     const FitBox &box, uint64_t max_pixels, const std::string &out,
                     LinksAtOutputs links) {
  ScaledSize stored = StoredThumbnailSize(page, box);
  if (stored.width == page.width && stored.height == page.height)
    CalsToRaster(driver, reader, page, FileKind::Png, max_pixels, 1, out, links);
  else
    WriteThumbnail(driver, reader, page, box, max_pixels, false, out, links);
}

uint32_t CalsToPartialThumbnail(const Driver &driver, CalsReader &reader,
                                const PageAttributes &page, const FitBox &box,
                                uint64_t max_pixels, const std::string &out, LinksAtOutputs links) {
  return WriteThumbnail(driver, reader, page, box, max_pixels, true, out, links);
}

} // namespace calstool
