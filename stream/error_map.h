// Turns the calling thread's last Win32 error into the driver's codes.
#pragma once

#include <cstdint>

// The code for GetLastError(), or fallback when the error is not one the
// map knows; callers pass the code that names their operation.
int32_t MapLastError(int32_t fallback);
