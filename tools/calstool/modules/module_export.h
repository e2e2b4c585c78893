// How a module of calstool's own exports its one entry point; everything
// else in it stays private to it.
#pragma once

#ifdef _WIN32
#define CALSTOOL_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define CALSTOOL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
