// Every Win32 error the map knows, and the fallback for the rest.
#include "error_map.h"
#include "ruzivoz/errors.h"
#include "win32.h"

#include <gtest/gtest.h>

namespace {

TEST(MapLastError, MapsEveryKnownErrorAndFallsBackForTheRest) {
  const struct {
    DWORD win32;
    int32_t code;
  } cases[] = {
      {1, ERR_INVALID_ARG},    {2, ERR_NOT_FOUND},     {3, ERR_NOT_FOUND},
      {4, ERR_NO_RESOURCES},   {5, ERR_ACCESS},        {6, ERR_BAD_HANDLE},
      {8, ERR_NO_RESOURCES},   {12, ERR_ACCESS},       {16, ERR_NO_RESOURCES},
      {18, ERR_NOT_FOUND},     {26, ERR_NO_RESOURCES}, {33, ERR_LOCKED},
      {36, ERR_SHARING},       {87, ERR_INVALID_ARG},  {109, ERR_NO_RESOURCES},
      {206, ERR_NO_RESOURCES}, {234, ERR_NO_RESOURCES},
  };
  for (const auto &c : cases) {
    SetLastError(c.win32);
    EXPECT_EQ(MapLastError(ERR_READ), c.code) << "Win32 error " << c.win32;
  }
  // Outside the map, the sharing violation (32) among them, the caller's code.
  for (DWORD other : {0u, 7u, 32u, 80u, 112u, 183u, 5000u}) {
    SetLastError(other);
    EXPECT_EQ(MapLastError(ERR_CREATE), ERR_CREATE) << "Win32 error " << other;
  }
}

} // namespace
