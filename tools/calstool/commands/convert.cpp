/*
 * Hands a run with an output folder to RunConvertMany; otherwise converts every file but the last
 * into the last.
 */
#include "commands/convert.h"

#include "commands/convert_many.h"
#include "conversions/convert_file.h"
#include "driver/driver.h"

namespace calstool {

int RunConvert(const CommandLine &line, std::FILE *out, std::FILE *err) {
  if (!line.out_dir.empty())
    return RunConvertMany(line, out, err);
  // Needs at least one file: end() - 1 of an empty list is undefined.
  std::vector<std::string> inputs(line.files.begin(), line.files.end() - 1);
  RefuseOutputThatIsAnInput(inputs, line.files.back());
  ConvertFile(Driver::Get(), ConvertOptionsOf(line), inputs, line.files.back());
  return 0;
}

} // namespace calstool
