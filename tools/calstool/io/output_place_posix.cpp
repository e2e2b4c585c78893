#include "io/output_place.h"

#include "driver/tool_error.h"
#include "io/interrupts_posix.h"
#include "io/temporary_names.h"
#include "text/printable.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace calstool {

namespace {

constexpr int kMostLinkHops = 40; // as the kernel's own limit
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// "dir/" for "dir/name", "" for "name".
std::string DirectoryPart(const std::string &path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BasePart(const std::string &path) { return path.substr(DirectoryPart(path).size()); }

// The path that a chain of symbolic links at path ends in; path itself when
// it is no link or is not there.
std::string ThroughLinks(const std::string &path, const std::string &subject) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0) {
      if (hops > 0 && errno == ENOENT)
        throw ToolError(subject, "is a symbolic link to a missing file (" + current +
                                     "): give the file itself, or remove the link");
      return current;
    }
    if (!S_ISLNK(info.st_mode))
      return current;
    if (hops == kMostLinkHops)
      throw ToolError(subject, "too many symbolic links lead on from it");
    std::vector<char> target(static_cast<std::size_t>(PATH_MAX) + 1);
    ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size())
      throw ToolError(subject, "cannot read the symbolic link " + current);
    std::string next(target.data(), static_cast<std::size_t>(length));
    current = next[0] == '/' ? next : DirectoryPart(current) + next;
  }
}

// Holds back the interrupt signals for as long as it lives.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal_number : kInterruptSignals)
      sigaddset(&held, signal_number);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld &) = delete;
  SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
  sigset_t previous_;
};

} // namespace

// The output's name as the start of its temporary file's name, which only
// tells whose it is: in UTF-8 for the driver (other bytes become '_'), and
// short enough to leave room for the rest within a name's limit.
std::string TemporaryStemOf(const std::string &base) {
  constexpr std::size_t kLongest = NAME_MAX - 40;
  std::string stem;
  if (IsUtf8(base)) {
    stem = base;
  } else {
    for (char c : base)
      stem += static_cast<unsigned char>(c) < 0x80 ? c : '_';
  }
  if (stem.size() > kLongest) {
    stem.resize(kLongest);
    while (!IsUtf8(stem)) // a character cut in two
      stem.pop_back();
  }
  return stem;
}

class OutputPlace::Impl {
public:
  Impl(const std::string &path, const std::string &subject, LinksAtOutputs links);
  ~Impl();

  const std::string &temporary() const { return temporary_; }
  void Release();
  void Sync();
  void Install();

private:
  void CreateTemporary(const std::string &directory_part);
  void Close();
  void Reopen();
  void TakeOverOwnerAndMode();
  void CopyIntoExisting();
  [[noreturn]] void Fail(const std::string &problem, int error);

  std::string subject_;
  std::string temporary_; // for the driver
  std::string directory_path_;
  int directory_ = -1; // where the output and its temporary file are
  std::string base_;   // the output's name there
  std::string temporary_base_;
  int temporary_file_ = -1; // ours, for its owner and mode
  bool existing_ = false;   // a file (not a link replaced) is there
  struct stat existing_info_ {};
  bool copy_into_links_ = true; // a file of several hard links keeps them
  bool released_ = false;       // its descriptors closed until Reopen()
  bool synced_ = false;
  bool installed_ = false;
  RemovedOnInterrupt cleanup_;
};

void OutputPlace::Impl::Fail(const std::string &problem, int error) {
  throw ToolError(subject_, problem + ": " + ErrnoWords(error));
}

OutputPlace::Impl::Impl(const std::string &path, const std::string &subject, LinksAtOutputs links)
    : subject_(subject), copy_into_links_(links == LinksAtOutputs::WrittenThrough) {
  std::string target = copy_into_links_ ? ThroughLinks(path, subject) : path;
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    if (S_ISDIR(info.st_mode))
      throw ToolError(subject, "is a directory, not a file");
    if (!S_ISREG(info.st_mode))
      throw ToolError(subject, "is not a regular file (a pipe, a device or a socket): give a "
                               "file as the output");
    if ((info.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
      throw ToolError(subject, "is read-only: calstool replaces only a file it may write");
    existing_ = true;
    existing_info_ = info;
  }
  std::string directory_part = DirectoryPart(target);
  base_ = BasePart(target);
  directory_path_ = directory_part.empty() ? "." : directory_part;
  directory_ = ::open(directory_path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0)
    Fail("cannot create it", errno);
  CreateTemporary(directory_part);
}

// Creates the temporary file afresh (never one that is there), readable by
// its owner only while it stands for a file that exists: the old file's
// mode is given to it once it is complete. From its creation on, an
// interrupt removes it.
void OutputPlace::Impl::CreateTemporary(const std::string &directory_part) {
  std::random_device random;
  mode_t mode = existing_ ? 0600 : 0666;
  SignalsHeld held; // until the handler knows the file
  for (int attempt = 0; temporary_file_ < 0; ++attempt) {
    temporary_base_ = TemporaryName(TemporaryStemOf(base_), random());
    temporary_file_ = ::openat(directory_, temporary_base_.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (temporary_file_ < 0 && (errno != EEXIST || attempt == 8))
      Fail("cannot create it", errno);
  }
  cleanup_.Arm(directory_, temporary_base_);
  temporary_ = IsUtf8(directory_part)
                   ? directory_part + temporary_base_
                   : "/proc/self/fd/" + std::to_string(directory_) + "/" + temporary_base_;
}

OutputPlace::Impl::~Impl() {
  // A released place's temporary file is found again by its folder's path.
  if (released_ && !installed_) {
    int directory = ::open(directory_path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
      ::unlinkat(directory, temporary_base_.c_str(), 0);
      ::close(directory);
    }
  }
  // Removed before the handler lets go of it, so that no interrupt falls
  // between the two.
  if (!installed_ && temporary_file_ >= 0)
    ::unlinkat(directory_, temporary_base_.c_str(), 0);
  cleanup_.Disarm();
  if (temporary_file_ >= 0)
    ::close(temporary_file_);
  if (directory_ >= 0)
    ::close(directory_);
}

void OutputPlace::Impl::TakeOverOwnerAndMode() {
  mode_t mode = existing_info_.st_mode & 07777;
  if (existing_info_.st_uid != ::geteuid() || existing_info_.st_gid != ::getegid()) {
    if (::fchown(temporary_file_, existing_info_.st_uid, existing_info_.st_gid) != 0 &&
        ::fchown(temporary_file_, static_cast<uid_t>(-1), existing_info_.st_gid) != 0)
      mode = (mode & ~static_cast<mode_t>(070)) | ((mode & 07) << 3);
  }
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(temporary_file_, mode) != 0)
    Fail("cannot give the new file the mode of the old one", errno);
}

// The new content, complete in the temporary file, written over the old
// content of the one file that all the links name. Should that writing
// fail once begun, the temporary file is kept and named in the error, as
// it then holds the only complete page.
void OutputPlace::Impl::CopyIntoExisting() {
  SignalsHeld held;
  struct stat info;
  if (::fstat(temporary_file_, &info) != 0)
    Fail("cannot read the new file", errno);
  int target = ::openat(directory_, base_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (target < 0)
    Fail("cannot write it", errno);
  auto fail = [&](const std::string &problem) {
    int error = errno;
    ::close(target);
    Fail(problem, error);
  };
  auto fail_midway = [&]() {
    int error = errno;
    ::close(target);
    installed_ = true; // the temporary file stays
    throw ToolError(subject_, "writing the new content into it failed (" + ErrnoWords(error) +
                                  "), and it is now incomplete: the complete page is in " +
                                  DirectoryPart(temporary_) + temporary_base_);
  };
  // Room first, so that a full disk is found before the old content goes.
  if (info.st_size > existing_info_.st_size && ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0,
                                                            info.st_size) != 0 &&
      errno != EOPNOTSUPP)
    fail("no room to write the new content into it (it has other hard links, so it is "
         "rewritten in place)");
  std::vector<char> chunk(1 << 16);
  off_t offset = 0;
  while (offset < info.st_size) {
    ssize_t got = ::pread(temporary_file_, chunk.data(), chunk.size(), offset);
    if (got <= 0)
      fail_midway();
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::pwrite(target, chunk.data() + done, static_cast<std::size_t>(got - done),
                             offset + done);
      if (put < 0)
        fail_midway();
      done += put;
    }
    offset += got;
  }
  if (::ftruncate(target, info.st_size) != 0 || ::fsync(target) != 0)
    fail_midway();
  ::close(target);
  ::unlinkat(directory_, temporary_base_.c_str(), 0);
}

// The disk is asked to take the file now, and it is not waited for: by
// the time Sync() comes, most of it is there.
void OutputPlace::Impl::Release() {
  ::sync_file_range(temporary_file_, 0, 0, SYNC_FILE_RANGE_WRITE);
  cleanup_.Disarm();
  Close();
}

void OutputPlace::Impl::Close() {
  ::close(temporary_file_);
  ::close(directory_);
  temporary_file_ = directory_ = -1;
  released_ = true;
}

// Until both are open again, the place's end removes the temporary file
// by its folder's path.
void OutputPlace::Impl::Reopen() {
  directory_ = ::open(directory_path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0)
    Fail("cannot open its folder again", errno);
  temporary_file_ = ::openat(directory_, temporary_base_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (temporary_file_ < 0)
    Fail("cannot open the new file again", errno);
  released_ = false;
}

// A released place is let go of again once synced.
void OutputPlace::Impl::Sync() {
  if (synced_)
    return;
  bool released = released_;
  if (released)
    Reopen();
  if (::fsync(temporary_file_) != 0)
    Fail("writing failed", errno);
  synced_ = true;
  if (released)
    Close();
}

void OutputPlace::Impl::Install() {
  if (!synced_)
    Sync();
  if (released_)
    Reopen();
  if (existing_ && existing_info_.st_nlink > 1 && copy_into_links_) {
    CopyIntoExisting();
  } else {
    if (existing_)
      TakeOverOwnerAndMode();
    if (::renameat(directory_, temporary_base_.c_str(), directory_, base_.c_str()) != 0)
      Fail("cannot give the new file its name", errno);
  }
  installed_ = true;
  cleanup_.Disarm();
}

OutputPlace::OutputPlace(const std::string &path, const std::string &subject, LinksAtOutputs links)
    : impl_(std::make_unique<Impl>(path, subject, links)) {}

OutputPlace::~OutputPlace() = default;

const std::string &OutputPlace::temporary() const { return impl_->temporary(); }

void OutputPlace::Release() { impl_->Release(); }

void OutputPlace::Sync() { impl_->Sync(); }

void OutputPlace::Install() { impl_->Install(); }

} // namespace calstool
