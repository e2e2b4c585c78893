// A CALS file of an all-white page of any size in a few bytes: the sample's
// header with another size, and Group 4 data of one bit a row (each row
// coded as the one above it). It stands in for a page too large to make
// pixel by pixel.
#pragma once

#include "temp_dir.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace calstool_test {

inline std::string WhitePageCals(uint32_t width, uint32_t height) {
  std::string cals =
      test_support::ReadBytes(std::string(RUZ_SAMPLES_DIR) + "/drawing-a4-300dpi.cal")
          .substr(0, 2048);
  char size[16];
  std::snprintf(size, sizeof size, "%06u,%06u", width, height);
  cals.replace(1024 + 9, 13, size); // "rpelcnt: WWWWWW,HHHHHH"
  const std::string end_of_block("\x00\x10\x01", 3);
  return cals + std::string((height + 7) / 8, '\xFF') + end_of_block;
}

} // namespace calstool_test
