#include "io/driver_name.h"

#include "driver/tool_error.h"
#include "io/names.h"
#include "ruzivoz/errors.h"
#include "text/printable.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calstool {

namespace {

// Refuses what the driver cannot read twice; a name that is not there is
// left for the open to report.
void CheckReadableTwice(const std::string &path, const std::string &name) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
    throw ToolError(name, std::string(S_ISFIFO(info.st_mode) ? "is a pipe" : "is a socket") +
                              ", not a file: calstool reads its input more than once, so "
                              "save the data to a file first");
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
    throw ToolError(name, "is a device, not a file");
}

} // namespace

DriverName::DriverName(const std::string &name) {
  if (!IsLocalName(name)) {
    text_ = name;
    return;
  }
  std::string path = LocalPath(name);
  CheckReadableTwice(path, name);
  if (IsUtf8(path)) {
    text_ = path;
    return;
  }
  // O_PATH opens without reading or the right to: the driver's own open
  // of the /proc name finds out what it may do.
  descriptor_ = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (descriptor_ < 0)
    throw ToolError(name, errno == ENOENT ? "no such file" : "cannot open it", ERR_OPEN);
  text_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

DriverName::~DriverName() {
  if (descriptor_ >= 0)
    ::close(descriptor_);
}

} // namespace calstool
