#include "io/file_identity.h"

#include "driver/tool_error.h"
#include "io/names.h"

namespace calstool {

std::optional<FileIdentity> IdentityOfName(const std::string &name, LinkAtName link) {
  if (!IsLocalName(name))
    return std::nullopt;
  try {
    return IdentityOfFile(LocalPath(name), link);
  } catch (const ToolError &) {
    return std::nullopt; // names no local path: its open tells
  }
}

} // namespace calstool
