// The program's side of the digest module (modules/digest_module_table.h).
#pragma once

#include "modules/digest_module_table.h"

namespace calstool {

// The module's table, the module loaded on first use by its full path
// (modules/own_module.h) and kept. Throws ToolError, in one line, when it
// is missing, of another build or incomplete; a later call tries again.
const DigestModuleTable &DigestModule();

} // namespace calstool
