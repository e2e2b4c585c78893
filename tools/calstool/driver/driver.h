// The driver module as a host sees it: loaded by its full path, from the
// directory of this program (never from the current directory) or from the
// path another host names, its entry table fetched once with ZelIFSetupEx.
// Every call into the driver goes through that table.
#pragma once

#include "ruzivoz/ruzivoz.h"

#include <string>

namespace calstool {

class Driver {
public:
  // Loads the module on first use and keeps it for the life of the process.
  // Throws ToolError when it cannot be loaded or gives no complete table.
  static const Driver &Get();
  // For a host that is not a program of its own (the Python package, whose
  // program is the interpreter): the module's full path, used by Get() in
  // place of the search beside the program. Called before the first Get();
  // once the driver is loaded, a different path throws ToolError.
  static void UseModuleAt(const std::string &path);

  const DriverEntryTable &entries() const { return entries_; }
  int32_t version() const { return version_; }
  // The driver's built-in stream functions (UTF-16 names), through which
  // the tool also reads files of other formats.
  const IOFuncs &streams() const { return streams_; }

  Driver(const Driver &) = delete;
  Driver &operator=(const Driver &) = delete;

private:
  Driver();

  DriverEntryTable entries_{};
  IOFuncs streams_{};
  int32_t version_ = 0;
};

} // namespace calstool
