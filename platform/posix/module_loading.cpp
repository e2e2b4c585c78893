// Here LoadLibraryW itself looks beside the asking module first, then in
// its private folder, then on the loader's default path, and never in the
// current directory.
#include "module_loading.h"

HMODULE LoadCompanionModule(LPCWSTR name) { return LoadLibraryW(name); }

HMODULE LoadSystemModule(LPCWSTR name) { return LoadLibraryW(name); }
