#include "opened_page.h"

#include "cals/identification.h"
#include "raster/pixel_limit.h"
#include "ruzivoz/errors.h"
#include "unpacked_rows.h"

#include <vector>

namespace ruzivoz_python {

using namespace calstool;

namespace {

// The rows of decoded read by read_rows, as DamagedPage when the data
// breaks: at the decoder's row, or at none when it could not start.
template <typename ReadRows> void ReadOrDamaged(DecodedPage *decoded, ReadRows read_rows) {
  try {
    read_rows();
  } catch (const DamagedPage &) {
    throw;
  } catch (const ToolError &failure) {
    throw DamagedPage(failure, decoded ? decoded->stored().rows_read() : 0);
  }
}

// A header that looks like CALS and is refused is damage; anything else
// the driver refuses is not CALS at all.
CalsReader OpenToRead(const Driver &driver, const std::string &name) {
  try {
    return OpenCalsReader(driver, name);
  } catch (const ToolError &failure) {
    if (failure.code() == ERR_BAD_FILE && HoldsCalsHeader(driver, name))
      throw DamagedPage(failure, std::nullopt);
    throw;
  }
}

} // namespace

OpenedPage::OpenedPage(const Driver &driver, std::string name, const PageReadOptions &options,
                       uint64_t max_pixels, std::shared_ptr<HeldBytes> held)
    : driver_(driver), name_(std::move(name)), held_(std::move(held)), max_pixels_(max_pixels) {
  CalsReader reader = OpenToRead(driver_, name_);
  // A header whose size or turn the driver reads otherwise than its text
  // says is damage too: no pixels drawn from it can be trusted.
  try {
    reading_ = ReadPageToConvert(driver_, reader, options);
  } catch (const ToolError &failure) {
    throw DamagedPage(failure, std::nullopt);
  }
}

PageSize OpenedPage::UprightSize() const {
  const PageAttributes &page = reading_.attributes;
  bool quarter = page.layout.turn == 90 || page.layout.turn == 270;
  return quarter ? PageSize{page.height, page.width} : PageSize{page.width, page.height};
}

uint64_t OpenedPage::CodedBytes() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!coded_bytes_) {
    CalsReader reader(driver_, name_);
    std::vector<uint8_t> chunk(64 * 1024);
    uint64_t total = 0;
    while (std::size_t got = reader.Read(chunk.data(), chunk.size()))
      total += got;
    coded_bytes_ = total;
  }
  return *coded_bytes_;
}

std::unique_ptr<OpenedPage::Decoding> OpenedPage::StartDecoding() const {
  const PageAttributes &page = reading_.attributes;
  CheckPixelLimit(page.width, page.height, max_pixels_, name_);
  auto decoding = std::make_unique<Decoding>(driver_, name_);
  ReadOrDamaged(nullptr, [&] { decoding->page.emplace(decoding->reader, page); });
  return decoding;
}

void OpenedPage::Decode(uint8_t *rows, std::size_t row_pitch, bool upright, bool packed) {
  std::unique_ptr<Decoding> decoding = StartDecoding();
  DecodedPage &decoded = *decoding->page;
  RowSource &source = upright ? decoded.upright() : decoded.stored();
  ReadOrDamaged(&decoded, [&] {
    if (packed) {
      for (uint32_t y = 0; y < source.height(); ++y)
        source.ReadRow(rows + y * row_pitch);
      return;
    }
    std::vector<uint8_t> row(RowBytes(source.width()));
    for (uint32_t y = 0; y < source.height(); ++y) {
      source.ReadRow(row.data());
      UnpackRow(row.data(), source.width(), rows + y * row_pitch);
    }
  });
}

void OpenedPage::ReadStoredRows(uint32_t start, uint32_t count, uint8_t *rows) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!rows_ || rows_->page->stored().rows_read() > start)
    rows_ = StartDecoding();
  G4Decoder &stored = rows_->page->stored();
  const std::size_t row_bytes = RowBytes(stored.width());
  try {
    ReadOrDamaged(&*rows_->page, [&] {
      while (stored.rows_read() < start)
        stored.SkipRow();
      for (uint32_t i = 0; i < count; ++i)
        stored.ReadRow(rows + i * row_bytes);
    });
  } catch (...) {
    rows_.reset(); // a decoder that has failed fails again: the next call starts afresh
    throw;
  }
}

} // namespace ruzivoz_python
