// calstool's PDF reading on arbitrary bytes, through mem: names: the file
// is read by libqpdf, the one image of each page found by walking its
// content, and the page copied or decoded and coded again as CALS, first
// as a one-page PDF to one file, then page by page.
//
// Whatever the bytes, a conversion either succeeds or throws ToolError
// (never another exception, nor a crash or a sanitizer's report); a failed
// conversion or page leaves no output in memory, and every CALS page that
// was written decodes again. A small pixel cap and a small content budget
// for each page's walk keep each run fast and its memory low.
//
// The seeds in fuzz/corpus/pdf are PDFs of one small drawing as calstool,
// tiff2pdf, img2pdf (bilevel and grey), GDAL (a Flate image) and qpdf (in
// object streams) wrote them, and pages of hostile content that
// fuzz/make_corpus.py writes: floods of operands and of white space, fans
// of forms, an unfiltered inline image and a real /Rotate.
#include "conversions/convert_options.h"
#include "conversions/convert_file.h"
#include "conversions/pdf_to_cals.h"
#include "driver/driver.h"
#include "driver/tool_error.h"
#include "fuzz_check.h"
#include "zidedor/zidedor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr uint64_t kMaxPixels = 1 << 20;
constexpr uint64_t kContentBytes = 1 << 20;
constexpr uint64_t kContentTokens = 100'000;
constexpr const char *kInput = "mem:in.pdf";
constexpr const char *kWritten = "mem:out.cal";
constexpr const char *kPages = "mem:page";
constexpr const char *kReadBack = "mem:back.pbm";

bool Exists(const std::string &name) {
  int32_t size = 0;
  return ZidedorSize(name.c_str(), &size) >= 0;
}

calstool::ConvertOptions Line() {
  calstool::ConvertOptions options;
  options.max_pixels = kMaxPixels;
  options.pdf_content.decoded_bytes = kContentBytes;
  options.pdf_content.tokens = kContentTokens;
  return options;
}

// A CALS page that a conversion wrote decodes again, and is removed.
void CheckDecodes(const std::string &cals) {
  try {
    calstool::ConvertFile(calstool::Driver::Get(), Line(), {cals}, kReadBack);
  } catch (const calstool::ToolError &failure) {
    FUZZ_CHECK(false, "the CALS page %s written from the PDF does not decode: %s",
               cals.c_str(), failure.what());
  }
  ZidedorRemove(kReadBack);
  ZidedorRemove(cals.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > INT32_MAX)
    return 0;
  FUZZ_CHECK(ZidedorPut(kInput, data, static_cast<int32_t>(size)) == 0, "cannot put %s", kInput);
  const calstool::Driver &driver = calstool::Driver::Get();
  try {
    calstool::ConvertFile(driver, Line(), {kInput}, kWritten);
    CheckDecodes(kWritten);
  } catch (const calstool::ToolError &) {
    FUZZ_CHECK(!Exists(kWritten), "a failed conversion left %s", kWritten);
  }
  try {
    for (const calstool::PageOutcome &page :
         calstool::PdfPagesToCals(driver, Line(), kInput, kPages, false)) {
      if (page.error.empty())
        CheckDecodes(page.output);
      else
        FUZZ_CHECK(!Exists(page.output), "page %d failed and left %s", page.page,
                   page.output.c_str());
    }
  } catch (const calstool::ToolError &) {
  }
  ZidedorRemove(kInput);
  return 0;
}
