#include "commands/check.h"

#include "driver/tool_error.h"

namespace calstool {

int RunCheck(const CommandLine &line, std::FILE *, std::FILE *) {
  throw ToolError(line.files.front(), "check is not built yet");
}

} // namespace calstool
