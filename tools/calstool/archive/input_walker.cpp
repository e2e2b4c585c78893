#include "archive/input_walker.h"

#include "driver/tool_error.h"
#include "io/names.h"
#include "io/temporary_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace calstool {

namespace fs = std::filesystem;

namespace {

class Walker {
public:
  Walker(const WalkRules &rules, std::vector<InputFile> &inputs) : rules_(rules), inputs_(inputs) {}

  // The files and folders of the folder at relative below root, a path as
  // given (with its own separators) that paths[path] named, named
  // root/relative/leaf.
  void Walk(const std::string &root, const std::string &relative, std::size_t path) {
    std::string name = JoinedPath(root, relative);
    fs::path folder = fs::u8path(name);
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
      entries.push_back(*it);
    if (error) {
      InputFile failed;
      failed.name = name;
      failed.relative = relative;
      failed.path = path;
      failed.failure = "cannot read the folder: " + error.message();
      inputs_.push_back(std::move(failed));
      return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry &a, const fs::directory_entry &b) {
                return a.path().filename().u8string() < b.path().filename().u8string();
              });
    for (const fs::directory_entry &entry : entries) {
      std::string leaf = Utf8Path(entry.path().filename());
      std::string below = relative.empty() ? leaf : relative + "/" + leaf;
      std::error_code kind_error;
      if (entry.is_symlink(kind_error) && entry.is_directory(kind_error))
        continue;
      if (entry.is_directory(kind_error)) {
        Walk(root, below, path);
      } else if (!StemOfTemporaryName(leaf) && rules_.wanted(leaf)) {
        InputFile file;
        file.name = JoinedPath(root, below);
        file.relative = below;
        file.path = path;
        inputs_.push_back(std::move(file));
      }
    }
  }

private:
  const WalkRules &rules_;
  std::vector<InputFile> &inputs_;
};

// The last part of a name: a local file's own name, or what follows the
// last slash of a URL or routed name, its query and fragment left out.
std::string BaseName(const std::string &name) {
  std::string path = name;
  if (IsLocalName(name)) {
    try {
      return Utf8Path(fs::u8path(LocalPath(name)).filename());
    } catch (const ToolError &) {
      // named nothing local: its open fails and tells why
    }
  } else if (IsUrl(name)) {
    path = path.substr(0, path.find_first_of("?#"));
  }
  std::size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool IsLocalFolder(const std::string &name) {
  if (!IsLocalName(name))
    return false;
  try {
    std::error_code error;
    return fs::is_directory(fs::u8path(LocalPath(name)), error);
  } catch (const ToolError &) {
    return false; // a file:// name that names no local path: its open tells
  }
}

std::string JoinedPath(const std::string &root, const std::string &relative) {
  if (relative.empty())
    return root;
  bool separated = !root.empty() && (root.back() == '/' || root.back() == '\\');
  return root + (separated ? "" : "/") + relative;
}

std::vector<InputFile> WalkInputs(const std::vector<std::string> &paths, const WalkRules &rules) {
  std::vector<InputFile> inputs;
  Walker walker(rules, inputs);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string &path = paths[i];
    if (IsLocalFolder(path)) {
      walker.Walk(LocalPath(path), std::string(), i);
      continue;
    }
    InputFile file;
    file.name = path;
    file.relative = BaseName(path);
    file.named = true;
    file.path = i;
    inputs.push_back(std::move(file));
  }
  return inputs;
}

} // namespace calstool
