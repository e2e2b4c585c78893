// Lets a test see the message boxes that the platform layer linked into its
// own program is asked to show, with their texts, instead of reading a
// terminal. Only the POSIX layer draws its boxes itself; on Windows the
// system's MessageBoxA cannot be watched and kMessageBoxObservable is false.
#pragma once

#include "win32.h"

#ifdef _WIN32
constexpr bool kMessageBoxObservable = false;
#else
constexpr bool kMessageBoxObservable = true;

// Called for every MessageBoxA, before its texts go to standard error.
using MessageBoxObserver = void (*)(void *context, const char *text, const char *caption,
                                    UINT type);

// Installs observer (null removes it). Once this returns, no call reaches
// the observer it replaced.
void SetMessageBoxObserver(MessageBoxObserver observer, void *context);
#endif
