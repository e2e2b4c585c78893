/*
 * Scratch storage addressed by byte offset, on top of one Windows file handle. The constructor
 * finds the temporary folder and creates the file there; Write and Read each set the file pointer
 * through MoveTo, then move their bytes in pieces, the pointer advancing by itself from one piece
 * to the next. Both share that one pointer, so calls on one object must not overlap. Errors become
 * a ToolError whose subject is the folder.
 */
#include "raster/scratch_file.h"

#include "driver/tool_error.h"
#include "driver/wide_text.h"

#include <algorithm>
#include <random>
#include <vector>

namespace calstool {

namespace {

// The largest piece one ReadFile or WriteFile call moves.
constexpr std::size_t kPiece = 1 << 30;

// A name that is not there can only be the folder's: the file is made new.
std::string ErrorWords(DWORD error) {
  if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
    return "no such folder";
  return SystemErrorWords(error);
}

// GetTempPathW gives the length without the terminator when the path fits, else the size it needs:
// an answer of 600 for the 512 characters here brings a second call with 601. An empty result
// means failure. The path ends in a backslash, so a file name can be appended directly.
WString TempFolder() {
  std::vector<WCHAR> buffer(512);
  DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (length == 0 || length >= buffer.size())
    return WString();
  return WString(buffer.data(), length);
}

} // namespace

ScratchFile::ScratchFile() {
  WString folder = TempFolder();
  if (folder.empty())
    throw ToolError("calstool", "cannot find the folder for temporary files");
  folder_ = Utf8FromWide(folder.c_str());
  std::random_device random;
  // A fresh name is created, never an existing file opened; a clash with
  // another run's file tries another name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string leaf = "calstool-" + std::to_string(random()) + ".tmp";
    WString name = folder + WideFromUtf8(leaf, folder_);
    // CREATE_NEW makes an existing name an error instead of opening it, and the share mode of 0
    // keeps others from opening the file while the handle is held.
    handle_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE)
      return;
    DWORD error = GetLastError();
    // Another name cures only a clash; any other error, such as a missing folder, ends the
    // attempts at once.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      Fail("cannot make a scratch file for turning the page");
  }
  Fail("cannot make a scratch file for turning the page");
}

ScratchFile::~ScratchFile() {
  if (handle_ != INVALID_HANDLE_VALUE)
    CloseHandle(handle_);
}

// Reads the thread's last error, so it must be called before another system call can replace it.
void ScratchFile::Fail(const std::string &what) const {
  throw ToolError(folder_, what + ": " + ErrorWords(GetLastError()));
}

void ScratchFile::MoveTo(uint64_t offset) {
  // The offset goes in as two halves: 0x180000000 (6 GiB) gives high 1 and low 0x80000000. With a
  // high half passed, the low one is taken as unsigned, though its type is signed.
  LONG high = static_cast<LONG>(offset >> 32);
  // 0xFFFFFFFF is both the failure value and a valid low half, so only the last error tells them
  // apart; an old error left standing would make a good move look failed.
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    Fail("cannot move in the scratch file of the turn");
}

void ScratchFile::Write(uint64_t offset, const uint8_t *bytes, std::size_t size) {
  MoveTo(offset);
  while (size > 0) {
    // A call's count is a 32-bit DWORD, so larger sizes are split: 3 GiB goes out in three calls.
    DWORD piece = static_cast<DWORD>(std::min(size, kPiece));
    DWORD written = 0;
    if (!WriteFile(handle_, bytes, piece, &written, nullptr) || written != piece) {
      // A short write may come back as a success with no error set; a full disk is then given as
      // the cause.
      if (GetLastError() == NO_ERROR)
        SetLastError(ERROR_DISK_FULL);
      Fail("cannot write the scratch file of the turn");
    }
    bytes += piece;
    size -= piece;
  }
}

void ScratchFile::Read(uint64_t offset, uint8_t *bytes, std::size_t size) {
  MoveTo(offset);
  while (size > 0) {
    DWORD piece = static_cast<DWORD>(std::min(size, kPiece));
    DWORD got = 0;
    if (!ReadFile(handle_, bytes, piece, &got, nullptr))
      Fail("cannot read the scratch file of the turn");
    // Reading past the end of the file succeeds with fewer bytes and sets no error, hence a
    // message of its own instead of Fail.
    if (got != piece)
      throw ToolError(folder_, "the scratch file of the turn lost bytes it was given");
    bytes += piece;
    size -= piece;
  }
}

} // namespace calstool
