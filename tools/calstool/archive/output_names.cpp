/*
 * Plans output names for all inputs in one pass, in input order, so that an earlier input wins any
 * clash. Each candidate is expanded into its files by ForEachFileOf, and Refusal tests each
 * against the names already claimed and against the identities of the run's inputs. Only a
 * candidate that passes as a whole is claimed, so a refused input blocks no names for those after
 * it. The identities of all inputs are collected first, since an output may also hit an input that
 * comes later in the list.
 */
#include "archive/output_names.h"

#include "conversions/page_outputs.h"
#include "io/file_identity.h"
#include "text/printable.h"

#include <map>
#include <utility>

namespace calstool {

namespace {

// relative with its last part's ending, if any, replaced by ending.
std::string WithEnding(const std::string &relative, const char *ending) {
  std::size_t slash = relative.rfind('/');
  std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = relative.rfind('.');
  // The dot must come after the first character of the last part: "a.b/c" has its dot in the
  // folder and becomes "a.b/c.png", and ".scan" keeps its whole name and becomes ".scan.png".
  std::string stem = dot != std::string::npos && dot > leaf ? relative.substr(0, dot) : relative;
  return stem + ending;
}

// The key two outputs clash by: the name, which Windows compares without
// case.
std::string ClashKey(std::string name) {
#ifdef _WIN32
  // Only the ASCII letters are folded; other bytes are compared as they stand.
  for (char &c : name)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
#endif
  return name;
}

// The outputs the inputs before have taken: files by their names, and the
// pages of paged inputs by their stems and counts, so that a document of a
// million pages takes no more room here than a file.
class OutputClaims {
public:
  // The input that has file as an output already.
  std::optional<std::size_t> OwnerOf(const std::string &file) const {
    // Both maps are keyed by ClashKey, so the lookup has to fold the name in the same way.
    std::string key = ClashKey(file);
    if (auto owner = files_.find(key); owner != files_.end())
      return owner->second;
    // No single file has claimed the name, but it may still be a page of a paged input: it is
    // split into stem and page, and the stem is looked up.
    std::optional<PageName> page = PageOfOutputName(key);
    if (!page)
      return std::nullopt;
    auto documents = documents_.find(page->stem);
    if (documents == documents_.end())
      return std::nullopt;
    // Several inputs can be listed under one stem, and whether the name is one of their pages
    // depends on the page count, so each is tried with its own.
    for (const auto &[input, count] : documents->second)
      if (NamesPageOf(*page, key, count))
        return input;
    return std::nullopt;
  }
  // Meant to follow a Refusal that came back empty: emplace would silently keep an earlier owner
  // of the same file name.
  void Claim(const OutputName &output, std::size_t input) {
    if (output.pages)
      documents_[ClashKey(output.name)].emplace_back(input, *output.pages);
    else
      files_.emplace(ClashKey(output.name), input);
  }

private:
  std::map<std::string, std::size_t> files_;
  std::map<std::string, std::vector<std::pair<std::size_t, int>>> documents_;
};

// Why input i may not have output, or "" when it may.
std::string Refusal(const std::vector<InputFile> &inputs, std::size_t i, const OutputName &output,
                    const std::map<FileIdentity, std::size_t> &input_files,
                    const OutputClaims &claims) {
  std::string refused;
  ForEachFileOf(output, [&](const std::string &file) {
    if (std::optional<std::size_t> owner = claims.OwnerOf(file)) {
      refused = "its output " + Printable(file) + " is already that of " +
                Printable(inputs[*owner].name) + " (left to it)";
      return false;
    }
    // The output place is looked at without following a link, while the inputs' identities were
    // taken through theirs. A link there that leads to an input therefore does not count as that
    // input.
    std::optional<FileIdentity> there = IdentityOfFile(file, LinkAtName::Itself);
    auto input = there ? input_files.find(*there) : input_files.end();
    // Either nothing with an identity is there yet or it is not an input of this run, so the visit
    // goes on to the next file.
    if (input == input_files.end())
      return true;
    if (input->second == i)
      refused = "its output " + Printable(file) + " would be the file itself";
    else
      refused = "its output " + Printable(file) + " is the input " +
                Printable(inputs[input->second].name) + ": an input is never written over";
    return false;
  });
  return refused;
}

} // namespace

void ForEachFileOf(const OutputName &output,
                   const std::function<bool(const std::string &file)> &visit) {
  if (output.name.empty())
    return;
  if (!output.pages) {
    visit(output.name);
    return;
  }
  // Pages are numbered from 1, and the total goes into each call too; a count of 0 visits nothing.
  for (int number = 1; number <= *output.pages; ++number)
    if (!visit(PageOutputName(output.name, number, *output.pages)))
      return;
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
  // An input without an identity is left out, and emplace keeps the first of several names for the
  // same file.
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (std::optional<FileIdentity> file = IdentityOfName(inputs[i].name, LinkAtName::Followed))
      input_files.emplace(*file, i);

  // Kept parallel to inputs, as plans must be: entry i of each is about the same input.
  std::vector<OutputName> outputs(inputs.size());
  OutputClaims claims;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const InputFile &input = inputs[i];
    const OutputPlan &plan = plans[i];
    // The entry stays empty, without a failure of its own, because the input or its plan already
    // carries the reason.
    if (!input.failure.empty() || !plan.failure.empty())
      continue;
    std::size_t slash = input.relative.rfind('/');
    std::string leaf =
        slash == std::string::npos ? input.relative : input.relative.substr(slash + 1);
    // Such a last part names a folder or nothing, so no output name can be built from it.
    if (leaf.empty() || leaf == "." || leaf == "..") {
      outputs[i].failure = "has no file name to name its output by";
      continue;
    }
    OutputName output;
    if (plan.paged) {
      // For a paged "b/a.pdf" this gives the stem "b/a" under out_dir; the page numbers and ending
      // are added when the files are visited.
      output.name = JoinedPath(out_dir, WithEnding(input.relative, ""));
      output.pages = plan.pages;
    } else {
      output.name = JoinedPath(out_dir, WithEnding(input.relative, EndingOfKind(kind)));
    }
    std::string refused = Refusal(inputs, i, output, input_files, claims);
    if (!refused.empty()) {
      outputs[i].failure = std::move(refused);
      continue;
    }
    // Claimed before the move below, which leaves output without its name.
    claims.Claim(output, i);
    outputs[i] = std::move(output);
  }
  return outputs;
}

} // namespace calstool
