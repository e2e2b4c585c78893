#include "io/output_file.h"

#include "io/names.h"
#include "driver/tool_error.h"
#include "io/wide_text.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace calstool {

namespace {

std::filesystem::path PathOf(const std::string &utf8) { return std::filesystem::u8path(utf8); }

std::string TemporaryName(const std::string &path) {
  std::random_device random;
  std::string suffix = std::to_string(random()) + std::to_string(random());
  return path + ".calstool-" + suffix + ".part";
}

} // namespace

OutputTarget::OutputTarget(const Driver &driver, std::string name)
    : driver_(driver), name_(std::move(name)), local_(IsLocalName(name_)) {
  if (IsUrl(name_))
    throw ToolError(name_, "cannot write to a URL: give a local file as the output");
  if (!local_) {
    write_name_ = name_;
    return;
  }
  std::string path = LocalPath(name_);
  std::error_code error;
  if (std::filesystem::is_directory(PathOf(path), error))
    throw ToolError(name_, "is a directory, not a file");
  write_name_ = TemporaryName(path);
}

OutputTarget::~OutputTarget() {
  bytes_.reset();
  if (begun_ && !committed_) {
    try {
      WString wide = WideFromUtf8(write_name_, name_);
      driver_.streams().remove(wide.c_str(), 0);
    } catch (...) {
      // Nothing more can be done for a name that cannot be converted.
    }
  }
}

const std::string &OutputTarget::BeginWrite() {
  begun_ = true;
  return write_name_;
}

ByteOutput &OutputTarget::OpenBytes() {
  bytes_ = std::make_unique<ByteOutput>(driver_, BeginWrite(), name_);
  return *bytes_;
}

void OutputTarget::Commit() {
  if (bytes_)
    bytes_->Close();
  if (local_) {
    std::error_code error;
    std::filesystem::rename(PathOf(write_name_), PathOf(LocalPath(name_)), error);
    if (error)
      throw ToolError(name_, "cannot give the new file its name: " + error.message());
  }
  committed_ = true;
}

} // namespace calstool
