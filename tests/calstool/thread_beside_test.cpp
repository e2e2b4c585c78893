// A thread started beside its caller runs its body and is waited for; on
// Linux, once it runs it may use every processor the process may again: one
// left held off its caller's processor would, on a machine of two, be kept
// to the other even while its caller waits for it.
#include <gtest/gtest.h>

#include "io/thread_beside.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace calstool {
namespace {

TEST(ThreadBeside, RunsItsBodyAndThenMayRunAnywhere) {
  bool ran = false;
#ifdef __linux__
  cpu_set_t process;
  cpu_set_t inside;
  CPU_ZERO(&inside);
  ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
#endif
  {
    ThreadBeside thread([&] {
#ifdef __linux__
      sched_getaffinity(0, sizeof inside, &inside);
#endif
      ran = true;
    });
  }
  EXPECT_TRUE(ran);
#ifdef __linux__
  EXPECT_TRUE(CPU_EQUAL(&process, &inside));
#endif
}

} // namespace
} // namespace calstool
