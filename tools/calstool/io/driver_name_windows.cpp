#include "io/driver_name.h"

#include "io/names.h"

namespace calstool {

// Windows names are UTF-16 already, and a pipe has a name of its own
// (\\.\pipe\...) that no one gives as a drawing.
DriverName::DriverName(const std::string &name)
    : text_(IsLocalName(name) ? LocalPath(name) : name) {}

DriverName::~DriverName() = default;

} // namespace calstool
