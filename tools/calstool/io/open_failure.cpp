#include "io/open_failure.h"

#include "io/names.h"
#include "ruzivoz/errors.h"
#include "driver/tool_error.h"

#include <filesystem>
#include <fstream>

namespace calstool {

std::string OpenFailureWords(const std::string &name, int32_t code) {
  if (IsLocalName(name) && (code == ERR_OPEN || code == ERR_NOT_FOUND)) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::u8path(LocalPath(name));
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
      return "no such file";
    if (status.type() == std::filesystem::file_type::directory)
      return "is a directory, not a file";
    if (!std::ifstream(path, std::ios::binary))
      return "cannot open it: permission denied";
    return "cannot open it";
  }
  if (code == ERR_OPEN || code == ERR_NOT_FOUND)
    return "cannot open it (it is not there, or its server cannot be reached)";
  return Explained("cannot open it", code);
}

} // namespace calstool
