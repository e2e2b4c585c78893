#include "error_map.h"

#include "ruzivoz/errors.h"
#include "win32.h"

int32_t MapLastError(int32_t fallback) {
  switch (GetLastError()) {
  case 1: return ERR_INVALID_ARG;    // invalid function
  case 2:                            // file not found
  case 3: return ERR_NOT_FOUND;      // path not found
  case 4: return ERR_NO_RESOURCES;   // too many open files
  case 5: return ERR_ACCESS;         // access denied
  case 6: return ERR_BAD_HANDLE;     // invalid handle
  case 8: return ERR_NO_RESOURCES;   // not enough memory
  case 12: return ERR_ACCESS;        // invalid access
  case 16: return ERR_NO_RESOURCES;  // current directory
  case 18: return ERR_NOT_FOUND;     // no more files
  case 26: return ERR_NO_RESOURCES;  // not a DOS disk
  case 33: return ERR_LOCKED;        // lock violation
  case 36: return ERR_SHARING;       // sharing buffer exceeded
  case 87: return ERR_INVALID_ARG;   // invalid parameter
  case 109: return ERR_NO_RESOURCES; // broken pipe
  case 206: return ERR_NO_RESOURCES; // file name too long
  case 234: return ERR_NO_RESOURCES; // more data
  default: return fallback;
  }
}
