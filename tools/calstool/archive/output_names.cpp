#include "archive/output_names.h"

#include "conversions/page_outputs.h"
#include "io/file_identity.h"
#include "text/printable.h"

#include <map>

namespace calstool {

namespace {

// relative with its last part's ending, if any, replaced by ending.
std::string WithEnding(const std::string &relative, const char *ending) {
  std::size_t slash = relative.rfind('/');
  std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = relative.rfind('.');
  std::string stem = dot != std::string::npos && dot > leaf ? relative.substr(0, dot) : relative;
  return stem + ending;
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

// Why input i may not have these files as its outputs, or "" when it may;
// the files are taken for it when it may.
std::string ClaimFiles(const std::vector<InputFile> &inputs, std::size_t i,
                       const std::vector<std::string> &files,
                       const std::map<FileIdentity, std::size_t> &input_files,
                       std::map<std::string, std::size_t> &taken) {
  for (const std::string &file : files) {
    auto owner = taken.find(ClashKey(file));
    if (owner != taken.end())
      return "its output " + Printable(file) + " is already that of " +
             Printable(inputs[owner->second].name) + " (left to it)";
    std::optional<FileIdentity> there = IdentityOfFile(file, LinkAtName::Itself);
    auto input = there ? input_files.find(*there) : input_files.end();
    if (input == input_files.end())
      continue;
    if (input->second == i)
      return "its output " + Printable(file) + " would be the file itself";
    return "its output " + Printable(file) + " is the input " +
           Printable(inputs[input->second].name) + ": an input is never written over";
  }
  for (const std::string &file : files)
    taken.emplace(ClashKey(file), i);
  return std::string();
}

} // namespace

std::vector<std::string> FilesOf(const OutputName &output) {
  if (output.name.empty())
    return {};
  if (!output.pages)
    return {output.name};
  std::vector<std::string> files;
  files.reserve(static_cast<std::size_t>(*output.pages));
  for (int number = 1; number <= *output.pages; ++number)
    files.push_back(PageOutputName(output.name, number, *output.pages));
  return files;
}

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
                                    const std::vector<OutputPlan> &plans,
                                    const std::string &out_dir, FileKind kind) {
  std::map<FileIdentity, std::size_t> input_files; // the first input of each file
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (std::optional<FileIdentity> file = IdentityOfName(inputs[i].name, LinkAtName::Followed))
      input_files.emplace(*file, i);

  std::vector<OutputName> outputs(inputs.size());
  std::map<std::string, std::size_t> taken; // output file -> the input that has it
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const InputFile &input = inputs[i];
    const OutputPlan &plan = plans[i];
    if (!input.failure.empty() || !plan.failure.empty())
      continue;
    std::size_t slash = input.relative.rfind('/');
    std::string leaf =
        slash == std::string::npos ? input.relative : input.relative.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") {
      outputs[i].failure = "has no file name to name its output by";
      continue;
    }
    OutputName output;
    if (plan.paged) {
      output.name = JoinedPath(out_dir, WithEnding(input.relative, ""));
      output.pages = plan.pages;
    } else {
      output.name = JoinedPath(out_dir, WithEnding(input.relative, EndingOfKind(kind)));
    }
    std::string refused = ClaimFiles(inputs, i, FilesOf(output), input_files, taken);
    if (!refused.empty())
      outputs[i].failure = std::move(refused);
    else
      outputs[i] = std::move(output);
  }
  return outputs;
}

} // namespace calstool
