// How long a transfer may take to connect or may crawl, and how large a
// resource may be: defaults that a slow real link survives, which the
// environment can change (tests make them short).
//
//   RUZIVOZ_WININET_CONNECT_TIMEOUT  seconds to reach a server (default 30)
//   RUZIVOZ_WININET_STALL_TIMEOUT    seconds a transfer may move less than
//                                    kMinBytesPerSecond a second (default 30)
//   RUZIVOZ_WININET_MAX_BYTES        the largest resource fetched (default
//                                    and most 2^31 - 1: positions are 32-bit)
//
// A value that is not a whole number of at least 1 leaves the default.
#pragma once

#include <cstdint>

namespace wininet {

// Slower than this for the stall timeout, a transfer is given up: a link
// of a few kilobits a second still passes, a server that drips does not.
constexpr long kMinBytesPerSecond = 1024;
constexpr uint64_t kLargestResourceBytes = INT32_MAX;

struct TransferLimits {
  long connect_seconds = 30;
  long stall_seconds = 30;
  uint64_t max_bytes = kLargestResourceBytes;
};

// The limits the environment sets now.
TransferLimits CurrentLimits();

} // namespace wininet
