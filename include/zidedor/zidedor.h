/* The memory stream driver: named streams that live in process memory for
   the life of the process. The format driver routes every name beginning
   with "mem:" here; a host puts an image under such a name, hands the name
   to the driver as a file name, and takes back what the driver wrote.

   Names are whole, prefix included ("mem:scan"). The host calls take UTF-8
   names; the stream table takes UTF-16 names (table version 4). Results are
   0 or more on success and a negative code of ruzivoz/errors.h on failure.

   The streams behave as the driver's local files do: create replaces a
   stream (or, with creation flag 0x8000, fails when the name exists), open
   fails for a missing name, reads past the end deliver 0 bytes, writes past
   the end extend the stream, and positions stay below 2^31. Streams may be
   used on several threads at once. */
#ifndef ZIDEDOR_ZIDEDOR_H
#define ZIDEDOR_ZIDEDOR_H

#include "../ruzivoz/abi.h"
#include "../ruzivoz/iofuncs.h"

#include <stddef.h>

RUZ_EXTERN_C_BEGIN

#if defined(ZIDEDOR_BUILDING)
#define ZIDEDOR_API RUZ_DLL_EXPORT
#else
#define ZIDEDOR_API RUZ_DLL_IMPORT
#endif

/* The stream table (version 4), valid while the library is loaded. */
ZIDEDOR_API const IOFuncs *RUZ_CALL RIOGetIOFuncsW(void);

/* Puts count bytes under name, replacing what it held. */
ZIDEDOR_API int32_t RUZ_CALL ZidedorPut(const char *name, const void *bytes, int32_t count);
/* The size of the stream under name. */
ZIDEDOR_API int32_t RUZ_CALL ZidedorSize(const char *name, int32_t *size_out);
/* Copies up to capacity bytes of the stream under name into buffer;
   returns the count copied (the stream's size when capacity suffices). */
ZIDEDOR_API int32_t RUZ_CALL ZidedorGet(const char *name, void *buffer, int32_t capacity);
/* Forgets name; streams open on it keep their bytes until closed. */
ZIDEDOR_API int32_t RUZ_CALL ZidedorRemove(const char *name);

RUZ_EXTERN_C_END

#endif
