// Where a many-file conversion puts each output: under the output folder,
// at the input's relative path with the new kind's ending.
#pragma once

#include "archive/input_walker.h"
#include "io/names.h"

#include <string>
#include <vector>

namespace calstool {

struct OutputName {
  std::string name;    // the output file; empty when it has none
  std::string failure; // why it has none, about the input
};

// The outputs of inputs under the local folder out_dir, as kind: a.b/c.tif
// becomes DIR/a.b/c.png, a name without an ending takes one. When two
// inputs come to the same output (a.cal and a.cals, or files of the same
// name from two folders), the first in the run's order keeps it and the
// others fail, so that no output is written twice; an output that would
// be its own input fails too.
std::vector<OutputName> OutputNames(const std::vector<InputFile> &inputs,
                                    const std::string &out_dir, FileKind kind);

// ".cal", ".tif", ".png", ".pbm" or ".pdf".
const char *EndingOfKind(FileKind kind);

} // namespace calstool
