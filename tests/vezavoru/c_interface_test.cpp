// The header compiles as C, and a C caller reaches the library through it.
#include <gtest/gtest.h>

#include <cstdint>

extern "C" int32_t VezavoruRoundTripFromC(void);

TEST(TagLibraryFromC, StoresAndReadsAText) { EXPECT_EQ(VezavoruRoundTripFromC(), 0); }
