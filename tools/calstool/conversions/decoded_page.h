// A CALS page's rows decoded from its coded data as they are read, as the
// file stores them or shown upright (mirrored back and turned as its
// layout says). The coded data reaches the decoder through the driver a
// piece at a time: read once, never held whole.
#pragma once

#include "cals/cals_reader.h"
#include "codec/g4_decoder.h"
#include "raster/mirrored_source.h"
#include "raster/rotation.h"

namespace calstool {

class DecodedPage {
public:
  // Reads the first piece of reader's data. Throws ToolError as G4Decoder
  // does. reader must outlive the page.
  DecodedPage(CalsReader &reader, const PageAttributes &page)
      : decoder_(CodedInput{[&reader](uint8_t *bytes, std::size_t size) {
                   return reader.Read(bytes, size);
                 }},
                 page.width, page.height, reader.name()),
        mirrored_(decoder_),
        upright_(page.layout.mirrored ? static_cast<RowSource &>(mirrored_) : decoder_,
                 page.layout.turn) {}

  // The rows as stored, top first; rows_read() says where a break is.
  G4Decoder &stored() { return decoder_; }
  // The page upright. A turned page is decoded whole at its first row.
  RowSource &upright() { return upright_; }

  DecodedPage(const DecodedPage &) = delete;
  DecodedPage &operator=(const DecodedPage &) = delete;

private:
  G4Decoder decoder_;
  MirroredSource mirrored_;
  TurnedSource upright_;
};

} // namespace calstool
