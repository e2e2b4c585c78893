// The stream table's functions over the memory store. Names are UTF-16.
#pragma once

#include "ruzivoz/iofuncs.h"

const IOFuncs &MemoryStreamTable();
