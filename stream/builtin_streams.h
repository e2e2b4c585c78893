// The built-in stream functions that fill the built-in tables. Names are
// UTF-16 texts; the A entries take ANSI texts and hand on to the others.
#pragma once

#include "ruzivoz/iofuncs.h"

#include <cstdint>

int32_t RUZ_CALL StreamCreate(const void *name, int32_t format, int32_t open_param,
                              const void *base_url, int32_t flags);
int32_t RUZ_CALL StreamRemove(const void *name, int32_t context);
int32_t RUZ_CALL StreamOpen(const void *name, int32_t format, int32_t open_param,
                            const void *base_url, int32_t flags);
int32_t RUZ_CALL StreamClose(int32_t handle);
int32_t RUZ_CALL StreamWrite(int32_t handle, const void *bytes, int32_t count);
int32_t RUZ_CALL StreamRead(int32_t handle, void *buffer, int32_t count);
int32_t RUZ_CALL StreamSeek(int32_t handle, int32_t offset, int32_t origin);

int32_t RUZ_CALL StreamCreateA(const void *name, int32_t format, int32_t open_param,
                               const void *base_url, int32_t flags);
int32_t RUZ_CALL StreamRemoveA(const void *name, int32_t context);
int32_t RUZ_CALL StreamOpenA(const void *name, int32_t format, int32_t open_param,
                             const void *base_url, int32_t flags);

// The wide (version 4) and ANSI (version 3) built-in tables.
const IOFuncs &WideBuiltinTable();
const IOFuncs &AnsiBuiltinTable();
