/*
 * Picks the name an output is written under, opens it, and then renames or removes it. The
 * constructor settles the name and creates no file; OpenFile creates it, Commit closes and renames
 * it, and the destructor clears up a local file that was not committed. The committed_ flag tells
 * the destructor which case it is in.
 */
#include "output_file.h"

#include "names.h"
#include "tool_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace calstool {

namespace {

std::filesystem::path PathOf(const std::string &utf8) { return std::filesystem::u8path(utf8); }

std::string TemporaryName(const std::string &path) {
  std::random_device random;
  std::string suffix = std::to_string(random()) + std::to_string(random());
  // The suffix goes after the full path, so the file lies in the target's own directory and the
  // final rename stays within it.
  return path + ".calstool-" + suffix + ".part";
}

} // namespace

OutputTarget::OutputTarget(std::string name) : name_(std::move(name)), local_(IsLocalName(name_)) {
  if (IsUrl(name_))
    throw ToolError(name_, "cannot write to a URL: give a local file as the output");
  if (!local_) {
    write_name_ = name_;
    return;
  }
  std::string path = LocalPath(name_);
  std::error_code error;
  // A path that does not exist yet gives false rather than a throw, so a new name passes.
  if (std::filesystem::is_directory(PathOf(path), error))
    throw ToolError(name_, "is a directory, not a file");
  write_name_ = TemporaryName(path);
}

OutputTarget::~OutputTarget() {
  if (file_ != nullptr)
    std::fclose(file_);
  // Runs after fclose, and ignores errors because a destructor must not throw.
  if (local_ && !committed_) {
    std::error_code ignored;
    std::filesystem::remove(PathOf(write_name_), ignored);
  }
}

std::FILE *OutputTarget::OpenFile() {
  if (!local_)
    throw ToolError(name_, "this format can only be written to a local file");
  file_ = std::fopen(write_name_.c_str(), "wb");
  if (file_ == nullptr)
    throw ToolError(name_, "cannot create it: " + std::string(std::strerror(errno)));
  return file_;
}

void OutputTarget::Commit() {
  if (file_ != nullptr) {
    bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    bool closed = std::fclose(file_) == 0;
    // Cleared before the throw below, or the destructor would close the file twice.
    file_ = nullptr;
    if (!written || !closed)
      throw ToolError(name_, "writing failed: " + std::string(std::strerror(errno)));
  }
  if (local_) {
    std::error_code error;
    std::filesystem::rename(PathOf(write_name_), PathOf(LocalPath(name_)), error);
    if (error)
      throw ToolError(name_, "cannot give the new file its name: " + error.message());
  }
  committed_ = true;
}

} // namespace calstool
