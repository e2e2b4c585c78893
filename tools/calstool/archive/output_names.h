// Where a many-file conversion puts each output: under the output folder,
// at the input's relative path with the new kind's ending.
#pragma once

#include "archive/input_walker.h"
#include "io/names.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace calstool {

// How an input's outputs are named: one by the input's own name, or, for
// an input paged into one CALS file a page (conversions/page_outputs.h),
// one for each of its pages. An input whose pages could not be counted has
// no outputs: failure is its whole line.
struct OutputPlan {
  bool paged = false;
  int pages = 0;
  std::string failure;
};

struct OutputName {
  // The output file; for a paged input the stem its pages' names begin
  // with; empty when it has none.
  std::string name;
  std::optional<int> pages; // a paged input's pages, as planned
  std::string failure;      // why it has none, about the input
};

// The outputs of inputs under the local folder out_dir, as kind, planned
// as plans[i] says: a.b/c.tif becomes DIR/a.b/c.png, a name without an
// ending takes one, and a paged a.pdf becomes DIR/a-001.cal, DIR/a-002.cal
// and on. When two inputs come to the same output (a.cal and a.cals, files
// of the same name from two folders, a-001.png and the first page of
// a.pdf), the first in the run's order keeps all its outputs and the other
// fails as a whole, so that no output is written twice. An output that is
// the same file as an input of the run (the input itself, or a hard link
// of it) fails its input too: no input is ever written over. A link at an
// output's place is not followed, as the run replaces it.
std::vector<OutputName> OutputNames(const std::vector<InputFile> &inputs,
                                    const std::vector<OutputPlan> &plans,
                                    const std::string &out_dir, FileKind kind);

// Visits the files an output stands for, one at a time: its name, or each
// of its pages' names; none when it has no name. Stops when visit returns
// false.
void ForEachFileOf(const OutputName &output,
                   const std::function<bool(const std::string &file)> &visit);

// ".cal", ".tif", ".png", ".pbm" or ".pdf".
const char *EndingOfKind(FileKind kind);

} // namespace calstool
