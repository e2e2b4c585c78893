#include "commands/convert_many.h"

#include "driver/tool_error.h"

namespace calstool {

int RunConvertMany(const CommandLine &line, std::FILE *, std::FILE *) {
  throw ToolError(line.out_dir, "converting many files is not built yet");
}

} // namespace calstool
