#include "conversions/coded_copy.h"

#include "driver/tool_error.h"

#include <vector>

namespace calstool {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

} // namespace

void CopyCoded(CalsReader &reader, const ByteSink &sink) {
  std::vector<uint8_t> chunk(kChunk);
  bool any = false;
  while (std::size_t got = reader.Read(chunk.data(), chunk.size())) {
    sink(chunk.data(), got);
    any = true;
  }
  if (!any)
    throw ToolError(reader.name(), "the page holds no coded data");
}

} // namespace calstool
