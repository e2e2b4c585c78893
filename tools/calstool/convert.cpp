/*
 * Runs one conversion from CALS to TIFF, PNG, PBM or CALS, or from PNG, PBM or TIFF to CALS, with
 * the formats chosen by the file names' endings. RunConvert checks the pair and hands it to
 * FromCals or ToCals. Between CALS and TIFF the coded bytes are streamed across unchanged where
 * they fit; PNG and PBM outputs are decoded, and other inputs are encoded row by row. Each path
 * commits its OutputTarget last, so an exception on the way skips the commit.
 */
#include "convert.h"

#include "byte_input.h"
#include "cals_reader.h"
#include "cals_writer.h"
#include "coded_tiff_writer.h"
#include "g4_codec.h"
#include "names.h"
#include "output_file.h"
#include "pbm_file.h"
#include "png_file.h"
#include "rotation.h"
#include "tiff_file.h"
#include "tool_error.h"

#include <memory>
#include <vector>

namespace calstool {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int32_t kDefaultDpi = 300;

using ByteSink = std::function<void(const uint8_t *, std::size_t)>;

// A read of 0 bytes ends the loop. The sink is given got rather than the chunk size, because a
// read may come back short.
void CopyCoded(CalsReader &reader, const ByteSink &sink) {
  std::vector<uint8_t> chunk(kChunk);
  while (std::size_t got = reader.Read(chunk.data(), chunk.size()))
    sink(chunk.data(), got);
}

// The coded data is decoded from memory: libtiff takes a strip whole.
CodedData ReadCoded(CalsReader &reader) {
  CodedData coded;
  CopyCoded(reader,
            [&coded](const uint8_t *bytes, std::size_t size) { coded.Append(bytes, size); });
  return coded;
}

// One buffer serves every row, so write_row has to use or copy the bytes before it returns.
void CopyRows(RowSource &source, const std::function<void(const uint8_t *)> &write_row) {
  std::vector<uint8_t> row(RowBytes(source.width()));
  for (uint32_t y = 0; y < source.height(); ++y) {
    source.ReadRow(row.data());
    write_row(row.data());
  }
}

void CalsToTiff(const Driver &driver, CalsReader &reader, PageAttributes page,
                const std::string &out) {
  OutputTarget target(driver, out);
  CodedTiffWriter writer(target.OpenBytes(), page, out);
  CopyCoded(reader,
            [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); });
  writer.Finish();
  target.Commit();
}

void CalsToRaster(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                  FileKind kind, const std::string &out) {
  // The coded data is read in full before the output is opened, so an input that fails here never
  // gets as far as the target.
  G4Decoder decoder(ReadCoded(reader), page.width, page.height, reader.name());
  // The writers below take their sizes from upright, not from page: a quarter turn swaps width and
  // height.
  TurnedSource upright(decoder, page.rotation);
  OutputTarget target(driver, out);
  ByteOutput &output = target.OpenBytes();
  if (kind == FileKind::Png) {
    PngWriter writer(output, upright.width(), upright.height(), DotsPerInch(page.resolution),
                     out);
    CopyRows(upright, [&writer](const uint8_t *row) { writer.WriteRow(row); });
    writer.Finish();
  } else {
    PbmWriter writer(output, upright.width(), upright.height());
    CopyRows(upright, [&writer](const uint8_t *row) { writer.WriteRow(row); });
  }
  target.Commit();
}

// Only the header is made anew, from page. With line.dpi set, that changes the stated density
// while the image data stays as it was.
void CalsToCals(const Driver &driver, CalsReader &reader, const PageAttributes &page,
                const std::string &out) {
  OutputTarget target(driver, out);
  CalsWriter writer(driver, target.BeginWrite(), page, out);
  CopyCoded(reader,
            [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); });
  writer.Finish();
  target.Commit();
}

void FromCals(const Driver &driver, const CommandLine &line, FileKind out_kind) {
  const std::string &in = line.files[0];
  const std::string &out = line.files[1];
  CalsReader reader(driver, in);
  PageAttributes page = reader.attributes();
  if (line.dpi)
    page.resolution = Resolution{*line.dpi, 1};
  switch (out_kind) {
  case FileKind::Tiff: CalsToTiff(driver, reader, page, out); break;
  case FileKind::Png:
  case FileKind::Pbm: CalsToRaster(driver, reader, page, out_kind, out); break;
  case FileKind::Cals: CalsToCals(driver, reader, page, out); break;
  // Not reached: KindOrRefuse has already thrown for this kind.
  case FileKind::Unknown: break;
  }
}

// A PNG, PBM or TIFF input: its rows, the turn that shows them upright, and
// its resolution.
struct RasterInput {
  std::unique_ptr<RowSource> source;
  // Does not own the reader. It stays valid when the struct is moved, since the reader itself is
  // on the heap under source.
  TiffReader *tiff = nullptr; // the source, when it is a TIFF
  int rotation = 0;
  int32_t dots_per_inch = 0;
};

// Any kind but PNG and PBM is opened as TIFF, which holds because RunConvert sends CALS input to
// FromCals and refuses unknown endings. The reader is built on input, so input has to outlive the
// result.
RasterInput OpenRaster(ByteInput &input, FileKind kind) {
  RasterInput raster;
  if (kind == FileKind::Png) {
    auto png = std::make_unique<PngReader>(input);
    raster.dots_per_inch = png->dots_per_inch();
    raster.source = std::move(png);
  } else if (kind == FileKind::Pbm) {
    raster.source = std::make_unique<PbmReader>(input);
  } else {
    auto tiff = std::make_unique<TiffReader>(input);
    raster.dots_per_inch = tiff->dots_per_inch();
    raster.rotation = tiff->rotation();
    // Taken before the move below leaves tiff null.
    raster.tiff = tiff.get();
    raster.source = std::move(tiff);
  }
  return raster;
}

void ToCals(const Driver &driver, const CommandLine &line, FileKind in_kind) {
  const std::string &in = line.files[0];
  const std::string &out = line.files[1];
  ByteInput input(driver, in);
  RasterInput raster = OpenRaster(input, in_kind);

  // Upright is the input turned counter-clockwise by its own rotation; the
  // CALS raster is upright turned clockwise by the header's rotation.
  int rotation = line.rotate.value_or(raster.rotation);
  // A TIFF with rotation 90 and line.rotate 0 gives (90 - 0 + 360) % 360 = 90. Adding 360 keeps a
  // difference such as 0 - 270 from going negative.
  int turn = (raster.rotation - rotation + 360) % 360;
  TurnedSource stored(*raster.source, turn);

  int32_t dpi = line.dpi.value_or(raster.dots_per_inch);
  // A PBM input leaves the density at 0 and so gets the default unless line.dpi is given; 1 and
  // 9999 themselves are kept.
  if (dpi < 1 || dpi > 9999)
    dpi = kDefaultDpi;
  PageAttributes page;
  page.width = stored.width();
  page.height = stored.height();
  page.rotation = rotation;
  page.resolution = Resolution{dpi, 1};

  OutputTarget target(driver, out);
  CalsWriter writer(driver, target.BeginWrite(), page, out);
  ByteSink sink = [&writer](const uint8_t *bytes, std::size_t size) { writer.Write(bytes, size); };
  // The turn is 0 when the header's rotation equals the TIFF's own, and then the stored rows
  // already lie as the CALS raster needs them.
  if (raster.tiff != nullptr && raster.tiff->coded_as_cals() && turn == 0) {
    raster.tiff->CopyCodedBytes(sink);
  } else {
    G4Encoder encoder(stored.width(), stored.height(), sink, out);
    CopyRows(stored, [&encoder](const uint8_t *row) { encoder.WriteRow(row); });
    encoder.Finish();
  }
  writer.Finish();
  target.Commit();
}

FileKind KindOrRefuse(const std::string &name) {
  FileKind kind = KindOfName(name);
  if (kind == FileKind::Unknown) {
    // A name without an ending drops the quoted part from the message.
    std::string ending = EndingOf(name);
    throw UsageError("cannot tell the format of '" + name + "' from its ending" +
                     (ending.empty() ? std::string() : " '" + ending + "'") +
                     " (use .cal, .cals, .ct1, .tif, .tiff, .png or .pbm)");
  }
  return kind;
}

} // namespace

void RunConvert(const CommandLine &line) {
  FileKind in_kind = KindOrRefuse(line.files[0]);
  FileKind out_kind = KindOrRefuse(line.files[1]);
  if (in_kind != FileKind::Cals && out_kind != FileKind::Cals)
    throw UsageError(std::string("cannot convert ") + KindLabel(in_kind) + " to " +
                     KindLabel(out_kind) + ": one of IN and OUT must be a CALS file");
  // FromCals does not look at line.rotate, so the option is refused here rather than silently
  // ignored.
  if (line.rotate && in_kind == FileKind::Cals)
    throw UsageError("--rotate applies only when writing CALS from PNG, PBM or TIFF");
  const Driver &driver = Driver::Get();
  if (in_kind == FileKind::Cals)
    FromCals(driver, line, out_kind);
  else
    ToCals(driver, line, in_kind);
}

} // namespace calstool
