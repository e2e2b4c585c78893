/*
 * Fills two constant tables that differ only in version and in the create, remove and open
 * entries; the calls that take a handle need no text conversion and are shared.
 */
#include "builtin_streams.h"

namespace {

constexpr IOFuncs kWide = {IOFUNCS_VERSION_WIDE, StreamCreate, StreamRemove, StreamOpen,
                           StreamClose,          StreamWrite,  StreamRead,   StreamSeek,
                           {}};
constexpr IOFuncs kAnsi = {IOFUNCS_VERSION_ANSI, StreamCreateA, StreamRemoveA, StreamOpenA,
                           StreamClose,          StreamWrite,   StreamRead,    StreamSeek,
                           {}};

} // namespace

const IOFuncs &WideBuiltinTable() { return kWide; }

const IOFuncs &AnsiBuiltinTable() { return kAnsi; }
