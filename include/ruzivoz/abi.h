/* Calling and export conventions shared by the public headers. */
#ifndef RUZIVOZ_ABI_H
#define RUZIVOZ_ABI_H

#include <stdint.h>

#ifdef __cplusplus
#define RUZ_EXTERN_C_BEGIN extern "C" {
#define RUZ_EXTERN_C_END }
#else
#define RUZ_EXTERN_C_BEGIN
#define RUZ_EXTERN_C_END
#endif

/* Procedures crossing a module boundary use the platform's standard
   convention (stdcall on 32-bit Windows; the only one elsewhere). */
#if defined(_WIN32) && !defined(_WIN64)
#define RUZ_CALL __stdcall
#else
#define RUZ_CALL
#endif

/* Marks a symbol that a module exports. */
#if defined(_WIN32)
#define RUZ_DLL_EXPORT __declspec(dllexport)
#define RUZ_DLL_IMPORT __declspec(dllimport)
#else
#define RUZ_DLL_EXPORT __attribute__((visibility("default")))
#define RUZ_DLL_IMPORT
#endif

#endif
