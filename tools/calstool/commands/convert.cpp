#include "commands/convert.h"

#include "commands/convert_many.h"
#include "conversions/convert_file.h"
#include "driver/driver.h"
#include "driver/tool_error.h"
#include "io/file_identity.h"
#include "text/printable.h"

namespace calstool {

namespace {

// An output that is the same file as an input (by the same name, through a
// symbolic link, or as a hard link of it) would be replaced by a page made
// from itself, and the input lost: it is refused before anything is read.
// A single convert writes through a link at its output, so the output is
// the file a link leads to.
void RefuseOutputThatIsAnInput(const std::vector<std::string> &inputs, const std::string &out) {
  std::optional<FileIdentity> output = IdentityOfName(out, LinkAtName::Followed);
  if (!output)
    return;
  for (const std::string &in : inputs)
    if (IdentityOfName(in, LinkAtName::Followed) == output)
      throw ToolError(out, "is the same file as the input " + Printable(in) +
                               ": an input is never written over");
}

} // namespace

int RunConvert(const CommandLine &line, std::FILE *out, std::FILE *err) {
  if (!line.out_dir.empty())
    return RunConvertMany(line, out, err);
  std::vector<std::string> inputs(line.files.begin(), line.files.end() - 1);
  RefuseOutputThatIsAnInput(inputs, line.files.back());
  ConvertFile(Driver::Get(), ConvertOptionsOf(line), inputs, line.files.back());
  return 0;
}

} // namespace calstool
