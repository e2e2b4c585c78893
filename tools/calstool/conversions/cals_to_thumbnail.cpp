#include "conversions/cals_to_thumbnail.h"

#include "driver/tool_error.h"

namespace calstool {

void CalsToThumbnail(const Driver &, CalsReader &, const PageAttributes &, const FitBox &,
                     const std::string &out) {
  throw ToolError(out, "thumbnails are not built yet");
}

} // namespace calstool
