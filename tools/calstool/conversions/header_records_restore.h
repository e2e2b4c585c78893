// A CALS file's header records put back as another file had them, after
// the driver has written the file with a header of its own making.
#pragma once

#include "driver/driver.h"

#include <string>
#include <vector>

namespace calstool {

// Rewrites the header of the CALS file name (just written through the
// driver) with records, the 16 records of the page it came from. They go
// in whole when the file then reads as the same page (size, layout,
// density); else the records that describe no part of the page
// (srcdocid, figid, notes and the rest) go in beside the driver's own
// description of the page. Throws ToolError about subject.
void RestoreHeaderRecords(const Driver &driver, const std::string &name,
                          const std::vector<std::string> &records, const std::string &subject);

} // namespace calstool
