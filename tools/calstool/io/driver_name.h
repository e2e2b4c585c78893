// A name as the driver's stream functions can reach it. The driver takes
// names as UTF-16 text and a local name as a path, so a file:// name goes
// to it as the path it stands for. A POSIX file name is bytes and need not
// be UTF-8: such a file is opened here (without reading it) and reached
// through its descriptor's /proc/self/fd name, which the driver can take.
// Pipes and devices are refused before anything is read from them: the
// driver and the readers read an input more than once.
#pragma once

#include <string>

namespace calstool {

class DriverName {
public:
  // Throws ToolError about name for a local name that no file stands
  // behind in a form the driver can read (a pipe, a device, a file://
  // name of another host).
  explicit DriverName(const std::string &name);
  ~DriverName();
  DriverName(const DriverName &) = delete;
  DriverName &operator=(const DriverName &) = delete;

  // The name to hand to the driver, valid while this lives.
  const std::string &text() const { return text_; }

private:
  std::string text_;
  int descriptor_ = -1; // held open for a /proc/self/fd name
};

} // namespace calstool
