#pragma once

#include "module_entry.h"

#include <cstdint>

// How many process attachments the entry routine has counted.
int32_t ModuleAttachmentCount();
