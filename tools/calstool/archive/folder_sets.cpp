/*
 * Groups the files of a walk by the folder that directly holds them, one FolderSet for each.
 * FolderSets goes through the inputs once, opening a set when a folder is first met and adding
 * later files to it, and then sorts the pages of each set. The helpers split relative paths at
 * their last slash and find the name of a walked folder.
 */
#include "archive/folder_sets.h"

#include "archive/natural_order.h"
#include "archive/output_names.h"
#include "driver/tool_error.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

namespace calstool {

namespace fs = std::filesystem;

namespace {

// The last name of a folder as given: "sets/" and "sets/." are "sets", "."
// the working folder's own name; "" for the root, which has none.
std::string FolderName(const std::string &path) {
  try {
    fs::path folder = fs::absolute(fs::u8path(LocalPath(path))).lexically_normal();
    // Normalizing "sets/." leaves "sets/", whose last part is empty; its parent is "sets".
    if (folder.filename().empty())
      folder = folder.parent_path();
    return folder == folder.root_path() ? std::string() : Utf8Path(folder.filename());
  } catch (const std::exception &) {
    return std::string(); // no name to go by: its output is refused for that
  }
}

// "a/b/1.cal" gives "a/b"; a file directly in the walked folder gives "".
std::string FolderOf(const std::string &relative) {
  std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string LeafOf(const std::string &relative) {
  std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

} // namespace

std::vector<FolderSet> FolderSets(const std::vector<InputFile> &inputs,
                                  const std::vector<std::string> &paths, FileKind kind) {
  std::vector<FolderSet> sets;
  // Maps a folder to its index in sets; an index stays right when the vector grows. The key
  // includes the path's number because two walked folders can both hold files at "" or at the same
  // subfolder name.
  std::map<std::pair<std::size_t, std::string>, std::size_t> set_of_folder;
  for (const InputFile &input : inputs) {
    // A failed folder gets a set of its own with no pages, and stays out of the map.
    if (!input.failure.empty()) {
      FolderSet failed;
      failed.folder = input;
      sets.push_back(std::move(failed));
      continue;
    }
    std::string folder = FolderOf(input.relative);
    // sets.size() is the index the new set will get, so the push_back below must follow whenever
    // added is true.
    auto [at, added] = set_of_folder.emplace(std::make_pair(input.path, folder), sets.size());
    if (added) {
      FolderSet set;
      const std::string &root = paths[input.path];
      set.folder.name = JoinedPath(LocalPath(root), folder);
      set.folder.relative = folder.empty() ? FolderName(root) : folder;
      // A nameless root stays empty instead of becoming a bare ending.
      if (!set.folder.relative.empty())
        set.folder.relative += EndingOfKind(kind);
      set.folder.path = input.path;
      set.place = folder;
      sets.push_back(std::move(set));
    }
    sets[at->second].pages.push_back(input.name);
  }
  // Only the leaf is compared, as the pages of one set share their folder.
  for (FolderSet &set : sets)
    std::stable_sort(set.pages.begin(), set.pages.end(),
                     [](const std::string &a, const std::string &b) {
                       return NaturallyBefore(LeafOf(a), LeafOf(b));
                     });
  return sets;
}

} // namespace calstool
