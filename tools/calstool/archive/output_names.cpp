#include "archive/output_names.h"

#include "driver/tool_error.h"
#include "text/printable.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace calstool {

namespace fs = std::filesystem;

namespace {

// relative with its last part's ending, if any, replaced by ending.
std::string WithEnding(const std::string &relative, const char *ending) {
  std::size_t slash = relative.rfind('/');
  std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = relative.rfind('.');
  std::string stem = dot != std::string::npos && dot > leaf ? relative.substr(0, dot) : relative;
  return stem + ending;
}

bool IsItsOwnInput(const InputFile &input, const std::string &output) {
  if (!IsLocalName(input.name))
    return false;
  try {
    std::error_code error;
    return fs::equivalent(fs::u8path(LocalPath(input.name)), fs::u8path(output), error);
  } catch (const ToolError &) {
    return false; // a name that names no local path: its open tells
  }
}

// The key two outputs clash by: the name, which Windows compares without
// case.
std::string ClashKey(std::string name) {
#ifdef _WIN32
  for (char &c : name)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
#endif
  return name;
}

} // namespace

const char *EndingOfKind(FileKind kind) {
  switch (kind) {
  case FileKind::Cals: return ".cal";
  case FileKind::Tiff: return ".tif";
  case FileKind::Png: return ".png";
  case FileKind::Pbm: return ".pbm";
  case FileKind::Pdf: return ".pdf";
  case FileKind::Unknown: break;
  }
  return "";
}

std::vector<OutputName> OutputNames(const std::vector<InputFile> &inputs,
                                    const std::string &out_dir, FileKind kind) {
  std::vector<OutputName> outputs(inputs.size());
  std::map<std::string, std::size_t> taken; // output name -> the input that has it
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const InputFile &input = inputs[i];
    if (!input.failure.empty())
      continue;
    std::size_t slash = input.relative.rfind('/');
    std::string leaf =
        slash == std::string::npos ? input.relative : input.relative.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") {
      outputs[i].failure = "has no file name to name its output by";
      continue;
    }
    std::string name = JoinedPath(out_dir, WithEnding(input.relative, EndingOfKind(kind)));
    auto [place, added] = taken.emplace(ClashKey(name), i);
    if (!added) {
      outputs[i].failure = "its output " + Printable(name) + " is already that of " +
                           Printable(inputs[place->second].name) + " (left to it)";
      continue;
    }
    if (IsItsOwnInput(input, name)) {
      outputs[i].failure = "its output " + Printable(name) + " would be the file itself";
      continue;
    }
    outputs[i].name = std::move(name);
  }
  return outputs;
}

} // namespace calstool
