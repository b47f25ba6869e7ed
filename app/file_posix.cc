// The POSIX side of the input and output files.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "app/input_file.h"
#include "app/output_file.h"
#include "app/temp_name.h"
#include "app/temp_registry.h"

namespace {

// Symbolic links nested deeper than this are taken as a loop.
constexpr int kMaxLinkDepth = 40;
// Attempts at a fresh temporary name before giving up.
constexpr int kMaxTempAttempts = 100;

bool ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the name of the file they lead to,
// which need not exist yet. Returns false on a loop or an unreadable link.
bool ResolveLinks(const std::string& path, std::string* resolved) {
  std::string current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *resolved = current;
      return true;
    }
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), &target[0], target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) {
      return false;
    }
    target.resize(static_cast<size_t>(length));
    if (target.empty()) {
      return false;
    }
    if (target[0] == '/') {
      current = target;
    } else {
      current = DirectoryOf(current);
      current += '/';
      current += target;
    }
  }
  return false;
}

bool IsWritableRegularFile(const std::string& path, const struct stat& st) {
  // The write bits are checked as well as access(): a superuser passes
  // access() on any file, yet a file marked read-only is meant to stay.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         access(path.c_str(), W_OK) == 0;
}

int CreateTempFile(const std::string& target, std::string* temp_path,
                   int* slot) {
  const std::string stem =
      DirectoryOf(target) + "/" +
      TempNameStem(BaseNameOf(target), static_cast<unsigned long>(getpid()));
  for (int attempt = 0; attempt < kMaxTempAttempts; ++attempt) {
    std::string candidate = stem + std::to_string(attempt) + ".tmp";
    // Remembered before it exists, so that no moment leaves it unknown to
    // an interruption; the name holds our process number, so a file of
    // that name already there is a leftover of our own.
    *slot = RememberTempFile(candidate);
    // 0666 lets the umask decide the bits of a new file, as for any
    // program that creates one.
    const int fd =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temp_path = std::move(candidate);
      return fd;
    }
    const int error = errno;
    ForgetTempFile(*slot);
    *slot = -1;
    if (error != EEXIST) {
      errno = error;  // the reason the output is refused
      return -1;
    }
  }
  return -1;
}

}  // namespace

bool IdentifyPath(const std::string& path, FileIdentity* identity) {
  std::string target;
  if (!ResolveLinks(path, &target)) {
    return false;
  }
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    *identity = {static_cast<uint64_t>(st.st_dev),
                 static_cast<uint64_t>(st.st_ino),
                 true,
                 {}};
    return true;
  }
  // Not there yet: the folder it will be made in, and its name there.
  // Opening the folder by descriptor works where the full name is longer
  // than PATH_MAX, which stat of a relative name handles as well.
  if (errno != ENOENT || stat(DirectoryOf(target).c_str(), &st) != 0) {
    return false;
  }
  *identity = {static_cast<uint64_t>(st.st_dev),
               static_cast<uint64_t>(st.st_ino), true, BaseNameOf(target)};
  return true;
}

CInputFile::~CInputFile() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool CInputFile::Open(const std::string& path) {
  // O_NONBLOCK only for the open itself: a FIFO without a writer must not
  // hang the run.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    return false;
  }
  struct stat st;
  bool usable = fstat(fd_, &st) == 0 && !S_ISDIR(st.st_mode);
  if (usable && S_ISFIFO(st.st_mode)) {
    // Without a writer a non-blocking read sees the end at once; with one,
    // it finds a byte or nothing yet.
    char byte;
    const ssize_t n = read(fd_, &byte, 1);
    usable = n == 1 || (n < 0 && errno == EAGAIN);
    if (n == 1) {
      pending_byte_ = static_cast<unsigned char>(byte);
    }
  }
  if (!usable || !ClearNonBlocking(fd_)) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  identity_ = {static_cast<uint64_t>(st.st_dev),
               static_cast<uint64_t>(st.st_ino),
               true,
               {}};
  regular_ = S_ISREG(st.st_mode);
  size_at_open_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool CInputFile::Read(char* buffer, size_t size, size_t* got) {
  if (pending_byte_ >= 0 && size > 0) {
    buffer[0] = static_cast<char>(pending_byte_);
    pending_byte_ = -1;
    *got = 1;
    return true;
  }
  for (;;) {
    const ssize_t n = read(fd_, buffer, size);
    if (n > 0) {
      bytes_read_ += static_cast<uint64_t>(n);
      *got = static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      *got = 0;
      return !(regular_ && bytes_read_ < size_at_open_);
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

COutputFile::~COutputFile() { Discard(); }

void COutputFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  ForgetTempFile(temp_slot_);
  temp_slot_ = -1;
}

bool COutputFile::OpenStream(int fd) {
  fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  return fd_ >= 0;
}

namespace {

quenlith::OutputRefusal RefusalOf(int error) {
  switch (error) {
  case EACCES:
  case EPERM:
    return quenlith::OutputRefusal::kNotPermitted;
  case ENOENT:
  case ENOTDIR:
    return quenlith::OutputRefusal::kNoFolder;
  case EROFS:
    return quenlith::OutputRefusal::kReadOnlyDisk;
  case ENOSPC:
  case EDQUOT:
    return quenlith::OutputRefusal::kDiskFull;
  case EISDIR:
    return quenlith::OutputRefusal::kIsAFolder;
  default:
    return quenlith::OutputRefusal::kUnknown;
  }
}

// Why the regular file at `path` may not be written.
quenlith::OutputRefusal UnwritableFileRefusal(const std::string& path,
                                              const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return quenlith::OutputRefusal::kFileReadOnly;
  }
  return access(path.c_str(), W_OK) != 0
             ? RefusalOf(errno)
             : quenlith::OutputRefusal::kNotPermitted;
}

}  // namespace

bool COutputFile::Open(const std::string& path, const FileIdentity& input) {
  refusal_ = quenlith::OutputRefusal::kUnknown;
  if (!ResolveLinks(path, &target_path_)) {
    refusal_ = RefusalOf(errno);
    return false;
  }
  struct stat st;
  if (stat(target_path_.c_str(), &st) == 0) {
    if (input.known && static_cast<uint64_t>(st.st_dev) == input.device &&
        static_cast<uint64_t>(st.st_ino) == input.inode) {
      refusal_ = quenlith::OutputRefusal::kIsAnInput;
      return false;  // writing would destroy the file being read
    }
    if (S_ISDIR(st.st_mode)) {
      refusal_ = quenlith::OutputRefusal::kIsAFolder;
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or FIFO cannot be replaced; it is written as it is.
      fd_ = open(target_path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      refusal_ = fd_ < 0 ? RefusalOf(errno) : quenlith::OutputRefusal::kUnknown;
      return fd_ >= 0 && ClearNonBlocking(fd_);
    }
    if (!IsWritableRegularFile(target_path_, st)) {
      refusal_ = UnwritableFileRefusal(target_path_, st);
      return false;
    }
    keep_mode_ = true;
    mode_ = static_cast<unsigned>(st.st_mode & 07777);
  } else if (errno != ENOENT) {
    refusal_ = RefusalOf(errno);
    return false;
  }
  fd_ = CreateTempFile(target_path_, &temp_path_, &temp_slot_);
  if (fd_ < 0) {
    refusal_ = RefusalOf(errno);
  }
  return fd_ >= 0;
}

namespace {

// Replacing a file by rename makes the file system write the new one to
// disk first (ext4 does, so that a crash leaves the old text or the new).
// Starting that writing as the text comes in lets the disk work while the
// program does, instead of all of it waiting in the rename.
constexpr uint64_t kSendToDiskStep = uint64_t{8} << 20;

void StartWritingToDisk(int fd, uint64_t from, uint64_t to) {
#ifdef __linux__
  // Only a hint: whatever it says, the text is in the file.
  (void)sync_file_range(fd, static_cast<off_t>(from),
                        static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)from;
  (void)to;
#endif
}

// The rename itself is on disk once the directory is: a failure here
// cannot undo a rename that happened, so it is not reported.
void SyncDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int fd = open(dir.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)fsync(fd);
    close(fd);
  }
}

}  // namespace

bool COutputFile::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
    written_ += static_cast<uint64_t>(n);
  }
  if (!temp_path_.empty() && written_ - sent_to_disk_ >= kSendToDiskStep) {
    StartWritingToDisk(static_cast<int>(fd_), sent_to_disk_, written_);
    sent_to_disk_ = written_;
  }
  return true;
}

bool COutputFile::Prepare() {
  if (prepared_) {
    return true;
  }
  if (keep_mode_ && fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
    Discard();
    return false;
  }
  // On disk before it takes the name: after a power cut the name holds
  // the old text or the new, never an empty file.
  if (!temp_path_.empty() && fsync(fd_) != 0) {
    Discard();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    Discard();
    return false;
  }
  prepared_ = true;
  return true;
}

bool COutputFile::Commit() {
  if (!Prepare()) {
    return false;
  }
  if (temp_path_.empty()) {
    return true;
  }
  if (rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    Discard();
    return false;
  }
  temp_path_.clear();
  ForgetTempFile(temp_slot_);
  temp_slot_ = -1;
  SyncDirectoryOf(target_path_);
  return true;
}

void COutputFile::MarkCommitted() {
  temp_path_.clear();
  ForgetTempFile(temp_slot_);
  temp_slot_ = -1;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) {
    return false;
  }
  SyncDirectoryOf(to);
  return true;
}

bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool NamesAStream(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 &&
         (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) ||
          S_ISSOCK(info.st_mode));
}

bool NamesARegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WriteDurably(const std::string& path, const std::string& text) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  std::string_view rest = text;
  bool ok = true;
  while (ok && !rest.empty()) {
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    ok = n > 0;
    if (ok) {
      rest.remove_prefix(static_cast<size_t>(n));
    }
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) {
    SyncDirectoryOf(path);
  }
  return ok;
}

unsigned long CurrentProcessId() {
  return static_cast<unsigned long>(getpid());
}

bool ProcessIsGone(unsigned long pid) {
  if (pid == 0 || pid > static_cast<unsigned long>(INT32_MAX)) {
    return false;
  }
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

COutputLock::~COutputLock() {
  if (handle_ >= 0) {
    // Removed while held: a run that opened it meanwhile sees that its
    // file is no longer the one of that name, and takes the lock anew.
    unlink(path_.c_str());
    ForgetTempFile(slot_);
    close(static_cast<int>(handle_));
  }
}

bool COutputLock::Take(const std::string& path, int wait_ms, bool* busy) {
  constexpr auto kPoll = std::chrono::milliseconds(20);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  *busy = false;
  for (;;) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat held;
      struct stat named;
      if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
          held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        handle_ = fd;
        path_ = path;
        slot_ = RememberTempFile(path);
        return true;
      }
      close(fd);  // let go by a run that removed it: take the new one
      continue;
    }
    const int error = errno;
    close(fd);
    if (error != EWOULDBLOCK && error != EINTR) {
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      *busy = true;
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
}
