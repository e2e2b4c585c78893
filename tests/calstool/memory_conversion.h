// What a host that links calstool's conversion functions does with pages
// held in memory: convert between names (mem: or local) in-process, and
// take a mem: name's bytes back.
#pragma once

#include "conversions/convert_file.h"
#include "driver/driver.h"
#include "zidedor/zidedor.h"

#include <string>

namespace calstool_test {

inline void Convert(const std::string &in, const std::string &out) {
  calstool::ConvertFile(calstool::Driver::Get(), calstool::ConvertOptions(), {in}, out);
}

// The bytes under a mem: name, or "" when there is none.
inline std::string FromMemory(const char *name) {
  int32_t size = 0;
  if (ZidedorSize(name, &size) < 0)
    return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ZidedorGet(name, bytes.data(), size);
  return bytes;
}

} // namespace calstool_test
