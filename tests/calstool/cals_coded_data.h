// The coded data of a CALS Type 1 file, read straight from the file: the
// page's size from the header's rpelcnt record, and all that follows the
// 2048-byte header.
#pragma once

#include "temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace calstool_test {

struct CalsPage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> coded;
};

// A page of no pixels when the file has no rpelcnt record.
inline CalsPage ReadCals(const std::filesystem::path &path) {
  std::string bytes = test_support::ReadBytes(path);
  CalsPage page;
  std::size_t at = bytes.find("rpelcnt:");
  std::size_t comma = bytes.find(',', at);
  if (at == std::string::npos || comma == std::string::npos || bytes.size() < 2048)
    return page;
  page.width = static_cast<uint32_t>(std::stoul(bytes.substr(at + 8, comma - at - 8)));
  page.height = static_cast<uint32_t>(std::stoul(bytes.substr(comma + 1, 8)));
  page.coded.assign(bytes.begin() + 2048, bytes.end());
  return page;
}

} // namespace calstool_test
