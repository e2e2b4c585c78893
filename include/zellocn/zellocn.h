/* The host's localisation library: the localised form of an English text,
   looked up by that text. A text without a translation is its own
   localised form, so a host that installs nothing gets English throughout.

   Texts are 8-bit texts in the system's ANSI code page (UTF-8 on POSIX),
   ended by a zero byte; a null text counts as the empty text. A host
   installs its translations with LocTextSet. An address that LocTextFind
   or LocTextCopy hands out stays valid for the life of the process, also
   when the translation is replaced later; the library may be used from
   several threads at once. */
#ifndef ZELLOCN_ZELLOCN_H
#define ZELLOCN_ZELLOCN_H

#include "ruzivoz/abi.h"
#include "ruzivoz/errors.h"

RUZ_EXTERN_C_BEGIN

#if defined(ZELLOCN_BUILDING)
#define ZELLOCN_API RUZ_DLL_EXPORT
#else
#define ZELLOCN_API RUZ_DLL_IMPORT
#endif

/* The length in bytes of the localised form of text, without its zero. */
ZELLOCN_API int32_t RUZ_CALL LocTextLength(const char *text);

/* Copies the localised form of text into buffer: at most size bytes, the
   terminating zero included; a longer text is cut so that its last byte in
   buffer is a zero. Returns buffer, or null (nothing written) when buffer
   is null or size is 0 or less. */
ZELLOCN_API char *RUZ_CALL LocTextCopy(char *buffer, const char *text, int32_t size);

/* The address of the installed translation of text, or null when there is
   none. Either way, when size_out is not null, it receives the size in
   bytes, terminating zero included, of the text to use: the translation,
   or else text itself. */
ZELLOCN_API const char *RUZ_CALL LocTextFind(const char *text, int32_t *size_out);

/* Copies exactly size bytes from source into buffer and returns buffer;
   nothing is copied when either is null or size is 0 or less. */
ZELLOCN_API char *RUZ_CALL LocTextCopyN(char *buffer, const char *source, int32_t size);

/* Installs localised as the translation of english, in place of any
   earlier one; a null localised removes the translation. Returns 0, or
   ERR_INVALID_ARG for a null or empty english, or ERR_NO_MEMORY. */
ZELLOCN_API int32_t RUZ_CALL LocTextSet(const char *english, const char *localised);

/* Removes every installed translation. */
ZELLOCN_API void RUZ_CALL LocTextClear(void);

RUZ_EXTERN_C_END

#endif
