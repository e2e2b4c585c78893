// The one image a PDF page draws, found by walking its content as a
// viewer would (the Do operators of the page and of the forms it draws,
// and inline images, with the transformation in force at each), and how it
// lies on the page. The walk is held to the page's content budget.
#pragma once

#include "formats/pdf_content_budget.h"
#include "formats/pdf_inline_image.h"
#include "raster/layout.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <string>

namespace calstool {

struct PdfPageImage {
  QPDFObjectHandle image; // the image XObject, a stream
  // How the image's stored rows show upright on the page: the turn of the
  // image's matrix and of the page's /Rotate, and a mirror.
  Layout layout;
  // The image's pixels per inch along its rows and along its columns, from
  // its size on the page.
  double row_dpi = 0;
  double column_dpi = 0;
  // The inline image's stream, when the image is one (its data goes with
  // this).
  InlineImageStreams inline_images;
};

// Throws ToolError about subject for a page that draws no image, more
// than one, or its image at a slant or with no size, for a /Rotate that is
// not a quarter turn, and for a page whose walk goes over the budget. An
// inline image is found as any other, and made an image XObject of the
// page's PDF (in memory only).
PdfPageImage FindPageImage(QPDFPageObjectHelper &page, const PdfContentBudget &budget,
                           const std::string &subject);

} // namespace calstool
