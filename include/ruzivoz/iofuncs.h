/* The stream function table through which the driver moves every byte.
   A host may fetch a document's table, call its functions, or install a
   table of its own; external stream drivers hand out tables of this shape. */
#ifndef RUZIVOZ_IOFUNCS_H
#define RUZIVOZ_IOFUNCS_H

#include "abi.h"

RUZ_EXTERN_C_BEGIN

/* A positive handle names an open stream; 0 is never issued; negative
   results are error codes. */
typedef int32_t StreamHandle;

/* Names are UTF-16 texts for a table of version 4 and ANSI texts otherwise.
   The base URL is the address of a text in the table's width, or null. */
typedef int32_t(RUZ_CALL *IOCreateFn)(const void *name, int32_t format, int32_t open_param,
                                      const void *base_url, int32_t flags);
typedef int32_t(RUZ_CALL *IORemoveFn)(const void *name, int32_t context);
typedef int32_t(RUZ_CALL *IOOpenFn)(const void *name, int32_t format, int32_t open_param,
                                    const void *base_url, int32_t flags);
typedef int32_t(RUZ_CALL *IOCloseFn)(int32_t handle);
/* Any result of 0 or more means all count bytes were stored. */
typedef int32_t(RUZ_CALL *IOWriteFn)(int32_t handle, const void *bytes, int32_t count);
/* Bytes delivered, 0 at the end of the data, negative on failure. */
typedef int32_t(RUZ_CALL *IOReadFn)(int32_t handle, void *buffer, int32_t count);
/* Origin 0 from the start, 1 from the current position, 2 from the end;
   returns the new position from the start. */
typedef int32_t(RUZ_CALL *IOSeekFn)(int32_t handle, int32_t offset, int32_t origin);

#define IOFUNCS_VERSION_WIDE 4 /* name-taking slots take UTF-16 texts */
#define IOFUNCS_VERSION_ANSI 3 /* name-taking slots take ANSI texts */
#define IOFUNCS_SLOT_COUNT 13

/* 13 pointer-wide slots. Only the low 16 bits of version are read. */
typedef struct IOFuncs {
  uintptr_t version;
  IOCreateFn create;
  IORemoveFn remove;
  IOOpenFn open;
  IOCloseFn close;
  IOWriteFn write;
  IOReadFn read;
  IOSeekFn seek;
  void *reserved[5];
} IOFuncs;

/* Open flags understood by the built-in streams. */
#define STREAM_ACCESS_READ 0x0
#define STREAM_ACCESS_WRITE 0x1
#define STREAM_ACCESS_READ_WRITE 0x2
#define STREAM_SHARE_NONE 0x10
#define STREAM_SHARE_READ 0x20
#define STREAM_SHARE_WRITE 0x30

/* Creation flags understood by the built-in streams. */
#define STREAM_CREATE_READ_ONLY 0x0001
#define STREAM_CREATE_HIDDEN 0x0002
#define STREAM_CREATE_SYSTEM 0x0004
#define STREAM_CREATE_NEW_ONLY 0x8000

RUZ_EXTERN_C_END

#endif
