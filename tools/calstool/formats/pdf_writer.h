// A PDF of bilevel pages, written by libqpdf through a ByteOutput. Each
// page is one Group 4 image whose coded bytes go in unchanged, shown
// upright at its true size. A page's bytes are asked for only while the
// file is written, a piece at a time, so that memory does not follow the
// pages' size.
#pragma once

#include "formats/pdf_image_splice.h"
#include "io/byte_output.h"
#include "raster/layout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace calstool {

struct PdfImagePage {
  uint32_t width = 0;  // pixels per row, as stored
  uint32_t height = 0; // rows, as stored
  int32_t dpi = 300;   // 1 or more
  Layout layout;       // how the stored rows are shown upright
  uint64_t coded_size = 0;
  // Hands every coded byte of the page, coded_size of them, in order, to
  // the piece sink. It is called once, while the PDF is written. What it
  // throws ends the writing and comes out of WritePdf unchanged.
  std::function<void(const CodedPiece &)> coded;
  // The page's CALS header records as written, for the XMP metadata.
  std::vector<std::string> header_records;
};

struct PdfInfo {
  std::string title; // UTF-8; no /Title when empty
  std::string producer;
  // PDF/A-1b: PDF 1.4 without object streams, an OutputIntent with a grey
  // profile, and the line ends the standard asks for. No page may need
  // /UserUnit then.
  bool pdfa = false;
};

// Writes pages in order, and info with the creation and modification date
// (now), to output; the XMP metadata says the same and holds every page's
// header records. Throws ToolError about subject (the output's name), or what a
// page's coded source or the output throws.
void WritePdf(const std::vector<PdfImagePage> &pages, const PdfInfo &info, ByteOutput &output,
              const std::string &subject);

} // namespace calstool
