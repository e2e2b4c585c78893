// convert --one-per-folder: the CALS files a run found, gathered into one
// set for each folder that holds them, each set to become one document of
// many pages named after its folder.
#pragma once

#include "archive/input_walker.h"
#include "io/names.h"

#include <string>
#include <vector>

namespace calstool {

struct FolderSet {
  // The folder: name as the user would write it, relative the output's
  // place below the output folder with kind's ending (a folder's own name
  // keeps all of its dots), path the path walked that holds it, failure a
  // folder that could not be read.
  InputFile folder;
  std::string place; // the folder's path below the path walked: "" for that path itself
  std::vector<std::string> pages; // the files, in natural order of their names
};

// The sets of inputs (the walk of paths, every input found in a folder) in
// the order the walk met their folders. The files a walked folder holds
// itself are named after that folder: sets/ and sets/a/ give sets.pdf and
// a.pdf, at the top of the output folder and below it as in any run.
std::vector<FolderSet> FolderSets(const std::vector<InputFile> &inputs,
                                  const std::vector<std::string> &paths, FileKind kind);

} // namespace calstool
