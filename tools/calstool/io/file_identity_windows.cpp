#include "io/file_identity.h"

#include "driver/tool_error.h"
#include "driver/wide_text.h"
#include "win32.h"

namespace calstool {

// Opened for no access at all, which any file allows (a folder needs the
// backup flag); a reparse point is opened itself when it is not followed.
std::optional<FileIdentity> IdentityOfFile(const std::string &path, LinkAtName link) {
  WString wide;
  try {
    wide = WideFromUtf8(path, path);
  } catch (const ToolError &) {
    return std::nullopt;
  }
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (link == LinkAtName::Itself)
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known)
    return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace calstool
