#include "transfer_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace wininet {

namespace {

// The variable's value when it is a whole number of at least 1, no more
// than most; else fallback.
uint64_t Setting(const char *variable, uint64_t fallback, uint64_t most) {
  const char *text = std::getenv(variable);
  if (text == nullptr || *text < '0' || *text > '9')
    return fallback;
  char *end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != 0 || value == 0)
    return fallback;
  return errno == ERANGE ? most : std::min<uint64_t>(value, most);
}

// A day: longer waits are no timeout at all.
constexpr uint64_t kLongestWaitSeconds = 24 * 3600;

} // namespace

TransferLimits CurrentLimits() {
  TransferLimits limits;
  limits.connect_seconds = static_cast<long>(
      Setting("RUZIVOZ_WININET_CONNECT_TIMEOUT", limits.connect_seconds, kLongestWaitSeconds));
  limits.stall_seconds = static_cast<long>(
      Setting("RUZIVOZ_WININET_STALL_TIMEOUT", limits.stall_seconds, kLongestWaitSeconds));
  limits.max_bytes =
      Setting("RUZIVOZ_WININET_MAX_BYTES", limits.max_bytes, kLargestResourceBytes);
  return limits;
}

} // namespace wininet
