#include "conversions/row_check.h"

#include "cals/cals_reader.h"
#include "codec/g4_decoder.h"

#include <system_error>
#include <utility>

namespace calstool {

namespace {

// Decodes every row of the page once, only verifying them; returns the
// number of coded bytes. Throws ToolError.
uint64_t CheckedCodedSize(CalsReader &reader, const PageAttributes &page) {
  uint64_t size = 0;
  CodedInput input{[&reader, &size](uint8_t *bytes, std::size_t count) {
    std::size_t got = reader.Read(bytes, count);
    size += got;
    return got;
  }};
  G4Decoder decoder(std::move(input), page.width, page.height, reader.name());
  for (uint32_t row = 0; row < page.height; ++row)
    decoder.SkipRow();
  // The bytes after the last row go into the PDF as well.
  std::vector<uint8_t> rest(64 * 1024);
  while (std::size_t got = reader.Read(rest.data(), rest.size()))
    size += got;
  return size;
}

} // namespace

RowCheck::RowCheck(const Driver &driver, const std::vector<PdfSheet> &sheets)
    : task_([&driver, sheets] {
        std::vector<uint64_t> sizes;
        for (const PdfSheet &sheet : sheets) {
          CalsReader reader(driver, sheet.name);
          ExpectUnchanged(reader, sheet);
          sizes.push_back(CheckedCodedSize(reader, sheet.page));
        }
        return sizes;
      }),
      sizes_(task_.get_future()) {
  try {
    thread_.emplace([this] { task_(); });
  } catch (const std::system_error &) {
    // Checked in Sizes(), then.
  }
}

std::vector<uint64_t> RowCheck::Sizes() {
  if (!thread_)
    task_();
  return sizes_.get();
}

} // namespace calstool
