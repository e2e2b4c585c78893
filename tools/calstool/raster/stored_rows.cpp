/*
 * Keeps pushed rows in a page store and hands them back in order, row number times row size giving
 * each offset. Reading is checked against the rows kept so far, not the height, so it may begin
 * before the page is complete.
 */
#include "raster/stored_rows.h"

#include "driver/tool_error.h"

namespace calstool {

StoredRows::StoredRows(uint32_t width, uint32_t height, std::size_t memory_budget)
    : width_(width), height_(height), row_bytes_(RowBytes(width)),
      store_(uint64_t{height} * RowBytes(width), memory_budget) {}

void StoredRows::Keep(const uint8_t *row) {
  if (kept_ >= height_)
    throw ToolError("stored rows", "more rows than the page holds");
  // Widened to 64 bits before multiplying, since a large page's offsets can pass 4 GiB.
  store_.Write(uint64_t{kept_} * row_bytes_, row, row_bytes_);
  ++kept_;
}

void StoredRows::ReadRow(uint8_t *row) {
  if (next_ >= kept_)
    throw ToolError("stored rows", "read past the last kept row");
  store_.Read(uint64_t{next_} * row_bytes_, row, row_bytes_);
  ++next_;
}

} // namespace calstool
