// The version block of the module this file is built into, with the text
// that the build gives as RUZ_FILE_VERSION_TEXT.
#include "file_version_resource.h"

RUZ_FILE_VERSION_RESOURCE(RUZ_FILE_VERSION_TEXT);
