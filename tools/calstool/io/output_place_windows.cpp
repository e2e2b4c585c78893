#include "io/output_place.h"

#include "driver/tool_error.h"
#include "io/interrupts.h"
#include "io/temporary_names.h"
#include "driver/wide_text.h"
#include "win32.h"

#include <random>

namespace calstool {

// The output's name as it is: the temporary file's name is the output's
// path with the rest added.
std::string TemporaryStemOf(const std::string &base) { return base; }

class OutputPlace::Impl {
public:
  Impl(const std::string &path, const std::string &subject);
  ~Impl();

  const std::string &temporary() const { return temporary_; }
  void Install();

private:
  std::string subject_;
  WString path_;
  std::string temporary_;
  WString wide_temporary_;
  bool installed_ = false;
};

OutputPlace::Impl::Impl(const std::string &path, const std::string &subject)
    : subject_(subject), path_(WideFromUtf8(path, subject)) {
  DWORD attributes = GetFileAttributesW(path_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      throw ToolError(subject, "is a directory, not a file");
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
      throw ToolError(subject, "is read-only: calstool replaces only a file it may write");
  }
  std::random_device random;
  temporary_ = TemporaryName(path, random());
  wide_temporary_ = WideFromUtf8(temporary_, subject);
}

OutputPlace::Impl::~Impl() {
  if (!installed_)
    DeleteFileW(wide_temporary_.c_str());
}

void OutputPlace::Impl::Install() {
  StopIfInterrupted(subject_);
  if (!MoveFileExW(wide_temporary_.c_str(), path_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw ToolError(subject_, "cannot give the new file its name");
  installed_ = true;
}

// MoveFileExW replaces a link at the place, never what it leads to: both
// rules come to the same here.
OutputPlace::OutputPlace(const std::string &path, const std::string &subject, LinksAtOutputs)
    : impl_(std::make_unique<Impl>(path, subject)) {}

OutputPlace::~OutputPlace() = default;

const std::string &OutputPlace::temporary() const { return impl_->temporary(); }

// A place holds nothing open, and MoveFileExW's write-through is the
// sync.
void OutputPlace::Release() {}

void OutputPlace::Sync() {}

void OutputPlace::Install() { impl_->Install(); }

} // namespace calstool
