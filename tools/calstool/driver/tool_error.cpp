/*
 * Builds the text of the tool's errors from driver result codes, system error numbers and errno
 * values. ToolError joins subject, problem and code into one message through WithCode, while
 * Explained and SystemErrorWords give plain words for callers that compose a problem. Driver codes
 * and system errors have separate tables, each searched from the top. A value in neither table
 * still yields text: its number, errno's words or the bare problem.
 */
#include "driver/tool_error.h"

#include "ruzivoz/errors.h"
#include "text/printable.h"
#include "vezavoru/vezavoru.h"
#include "win32.h"

#include <cctype>
#include <system_error>

namespace calstool {

namespace {

struct CodeText {
  int32_t code;
  const char *name;
  const char *words;
};

// Find scans in order, so the first entry for a code wins. A code left out still works: WithCode
// prints its number after the word "code", and Explained adds nothing.
constexpr CodeText kCodes[] = {
    {ERR_SHORT_TRANSFER, "ERR_SHORT_TRANSFER", "the file is shorter than expected"},
    {ERR_BAD_FILE, "ERR_BAD_FILE", "not a CALS file"},
    {ERR_NO_MEMORY, "ERR_NO_MEMORY", "out of memory"},
    {ERR_INVALID_ARG, "ERR_INVALID_ARG", "a value was refused"},
    {ERR_TAG_MISSING, "ERR_TAG_MISSING", "a required attribute is missing"},
    {ERR_WRITE, "ERR_WRITE", "writing failed"},
    {ERR_CLOSE, "ERR_CLOSE", "closing the file failed"},
    {ERR_CREATE, "ERR_CREATE", "cannot create the file"},
    {ERR_DISK_FULL, "ERR_DISK_FULL", "the disk is full"},
    {ERR_BAD_HANDLE, "ERR_BAD_HANDLE", "an invalid stream handle"},
    {ERR_ACCESS, "ERR_ACCESS", "permission denied"},
    {ERR_NOT_FOUND, "ERR_NOT_FOUND", "no such file or directory"},
    {ERR_OPEN, "ERR_OPEN", "cannot open it"},
    {ERR_SEEK, "ERR_SEEK", "cannot move to a position in it"},
    {ERR_UNSUPPORTED, "ERR_UNSUPPORTED", "the operation is not supported"},
    {ERR_END_OF_DATA, "ERR_END_OF_DATA", "the data ended"},
    {ERR_NO_RESOURCES, "ERR_NO_RESOURCES", "the system ran out of resources"},
    {ERR_DELETE, "ERR_DELETE", "cannot delete the file"},
    {ERR_LOCKED, "ERR_LOCKED", "the file is locked"},
    {ERR_SHARING, "ERR_SHARING", "a sharing violation"},
    {ERR_READ, "ERR_READ", "reading failed"},
    {ERR_OLD_LIBRARY, "ERR_OLD_LIBRARY", "the tag library is older than the driver needs"},
    {ERR_BAD_PAGE, "ERR_BAD_PAGE", "no such page"},
    {ERR_TAG_NULL, "ERR_TAG_NULL", "a missing tag or list"},
    {ERR_TAG_TYPE, "ERR_TAG_TYPE", "an attribute of the wrong type"},
    {ERR_TAG_RANGE, "ERR_TAG_RANGE", "an attribute value out of range"},
    {ERR_TAG_NO_VALUE, "ERR_TAG_NO_VALUE", "an attribute without a value"},
    {ERR_TAG_IN_LIST, "ERR_TAG_IN_LIST", "an attribute already in a list"},
    {ERR_TAG_NOT_IN_LIST, "ERR_TAG_NOT_IN_LIST", "an attribute not in the list"},
};

// Codes that only say which operation failed: their words add nothing to
// a problem that names the operation.
constexpr int32_t kOperationCodes[] = {ERR_WRITE, ERR_READ, ERR_CREATE, ERR_OPEN, ERR_SEEK};

struct SystemText {
  uint32_t error;
  const char *words;
};

// Every code the platform layer gives for an errno, and the few more that
// the system's own calls give for a file.
constexpr SystemText kSystemErrors[] = {
    {ERROR_FILE_NOT_FOUND, "no such file"},
    {ERROR_PATH_NOT_FOUND, "no such file or folder, or a loop of symbolic links"},
    {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
    {ERROR_ACCESS_DENIED, "access denied"},
    {ERROR_INVALID_HANDLE, "an invalid handle"},
    {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
    {ERROR_OUTOFMEMORY, "out of memory"},
    {ERROR_WRITE_PROTECT, "the medium is write-protected"},
    {ERROR_GEN_FAILURE, "a device is not working"},
    {ERROR_SHARING_VIOLATION, "another program has the file open"},
    {ERROR_LOCK_VIOLATION, "a part of the file is locked"},
    {ERROR_HANDLE_EOF, "the end of the file was reached"},
    {ERROR_FILE_EXISTS, "the file exists"},
    {ERROR_ALREADY_EXISTS, "the file exists"},
    {ERROR_INVALID_PARAMETER, "an invalid argument"},
    {ERROR_BROKEN_PIPE, "the pipe was closed"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_INVALID_NAME, "an invalid name"},
    {ERROR_DIR_NOT_EMPTY, "the folder is not empty"},
    {ERROR_BUSY, "the file or device is busy"},
    {ERROR_FILENAME_EXCED_RANGE, "the name is too long"},
    {ERROR_NO_UNICODE_TRANSLATION, "the name is not valid text"},
};

// Null means the code has no entry, and both callers test for it.
const CodeText *Find(int32_t code) {
  for (const CodeText &entry : kCodes)
    if (entry.code == code)
      return &entry;
  return nullptr;
}

} // namespace

// The base is initialized before the members, so the message is built while subject and problem
// still hold their text; only then are they moved. Printable is applied to the message alone, and
// the stored subject and problem stay as they were passed.
ToolError::ToolError(std::string subject, std::string problem, int32_t code)
    : std::runtime_error(Printable(subject + ": " + WithCode(problem, code))),
      subject_(std::move(subject)), problem_(std::move(problem)), code_(code) {}

UsageError::UsageError(const std::string &line) : std::runtime_error(Printable(line)) {}

// The name points into the constant table, so the caller frees nothing; an unlisted code gives
// null.
const char *CodeName(int32_t code) {
  const CodeText *entry = Find(code);
  return entry != nullptr ? entry->name : nullptr;
}

// Zero means there is no code to show. With ERR_BAD_FILE, "cannot read" becomes "cannot read
// (ERR_BAD_FILE, n)", where n is the code's number.
std::string WithCode(const std::string &problem, int32_t code) {
  if (code == 0)
    return problem;
  const char *name = CodeName(code);
  return problem + " (" + (name != nullptr ? name : "code") + ", " + std::to_string(code) + ")";
}

std::string Explained(const std::string &problem, int32_t code) {
  // Tested first because these codes have entries in kCodes too: ERR_WRITE leaves "cannot write"
  // as it is, while ERR_DISK_FULL makes it "cannot write: the disk is full".
  for (int32_t operation : kOperationCodes)
    if (code == operation)
      return problem;
  const CodeText *entry = Find(code);
  return entry != nullptr ? problem + ": " + entry->words : problem;
}

std::string ErrnoWords(int error) {
  std::string words = std::generic_category().message(error);
  // Lower case lets the words follow a colon or stand in brackets, like those in the tables. The
  // cast to unsigned char is needed because tolower is undefined for negative char values other
  // than EOF.
  if (!words.empty())
    words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

std::string SystemErrorWords(uint32_t error) {
  for (const SystemText &entry : kSystemErrors)
    if (entry.error == error)
      return entry.words;
  // An errno travels together with the mask's bits: APPLICATION_ERROR_MASK | 5 is explained as
  // errno 5. The table is tried first, so only values it lacks come this far.
  if ((error & APPLICATION_ERROR_MASK) != 0)
    return ErrnoWords(static_cast<int>(error & ~APPLICATION_ERROR_MASK));
  // For example, 1234 gives "system error 1234".
  return "system error " + std::to_string(error);
}

// An empty detail leaves no empty brackets behind; "cannot open it" with "access denied" gives
// "cannot open it (access denied)".
std::string Detailed(const std::string &problem, const std::string &detail) {
  return detail.empty() ? problem : problem + " (" + detail + ")";
}

} // namespace calstool
