// Where the system's WinINet (Windows, or Wine's) does otherwise than our
// layer for POSIX systems, a test of what our layer does skips there with
// the reason, which each function gives, or null where nothing differs.
#pragma once

#include "wine.h"

namespace url_test {

// InternetSetFilePointer, which http: and https: streams position with.
inline const char *NoFilePointer() {
  return test_support::RunningUnderWine()
             ? "Wine's WinINet has no InternetSetFilePointer that moves (it fails every call)"
             : nullptr;
}

// The certificate authority the test servers' certificate is signed by.
inline const char *TestAuthorityUntrusted() {
#ifdef _WIN32
  return "the system's WinINet trusts the system's certificate authorities only, not the "
         "tests' own";
#else
  return nullptr;
#endif
}

// Failing an open on an HTTP status of 400 or more, and refusing redirects
// to other schemes and from https: to http:.
inline const char *OpensErrorPages() {
#ifdef _WIN32
  return "the system's WinINet opens an HTTP error page as the resource and follows "
         "redirects by its own rules";
#else
  return nullptr;
#endif
}

// The limits of our layer (timeouts, the largest resource, set by the
// environment) and the reason of a failed fetch that it keeps for calstool.
inline const char *LimitsAreOurLayers() {
#ifdef _WIN32
  return "the system's WinINet is used: its own timeouts and no size limit apply, and it keeps "
         "no reason for a failed fetch that calstool could name";
#else
  return nullptr;
#endif
}

} // namespace url_test
