// Decimal formatting for the fixed-width number fields of the header.
#pragma once

#include <cstdint>

// Writes value in decimal at destination.
// width 1 or more: exactly width digits, the lowest-order ones of the
//   value's magnitude, most significant first, with leading zeros; no sign,
//   no terminator. Returns destination + width.
// width 0 (or less): a minus sign for a negative value, the digits without
//   leading zeros, then a NUL. Returns the address of the NUL. At most 12
//   bytes are written.
char *FormatDecimal(char *destination, int32_t value, int32_t width);
