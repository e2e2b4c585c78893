// The inputs of a run over many files: the files named, and the files of
// the folders named, walked before the run starts so that its total is
// known.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace calstool {

struct InputFile {
  std::string name; // the name to open: as given, or the folder's joined with the path in it
  // Where an output goes under the output folder, with '/' between folders:
  // the path below the folder walked, or a file's own name when it was
  // named itself.
  std::string relative;
  bool named = false;  // named on the command line, not found in a folder
  std::size_t path = 0; // which of the paths walked named it, or the folder it is in
  std::string failure; // a folder that could not be walked: the problem, about name
};

struct WalkRules {
  // Whether a file found in a folder is taken, by its name. The temporary
  // files of outputs being written (io/temporary_names.h) never are.
  std::function<bool(const std::string &name)> wanted;
};

// The inputs in the order the paths name them; the files of a folder, and
// of each folder in it, in the byte order of their names, folders walked
// where they fall. A name that is not a local folder is taken as a file,
// whatever its ending; a folder that cannot be read is an InputFile with
// its failure, and the walk goes on. Links to folders are not followed,
// so that a loop cannot make the walk endless. Every folder is walked, the
// output folder of the run too when it lies in an input folder: the run
// writes files of a kind it does not take, so its own outputs are never
// its inputs, and the inputs put there are taken as any others.
std::vector<InputFile> WalkInputs(const std::vector<std::string> &paths, const WalkRules &rules);

// Whether name is a local folder, which a walk goes through.
bool IsLocalFolder(const std::string &name);

// root (a folder as given, with its own separators), then relative after a
// '/' unless root ends in one: names that read as the user wrote the root,
// on Windows too.
std::string JoinedPath(const std::string &root, const std::string &relative);

} // namespace calstool
