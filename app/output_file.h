// The G-code file being written. A regular file is written under a
// temporary name in its own directory and takes its real name only when
// everything was written, so a failed run leaves nothing behind and an
// existing file unchanged. A device or FIFO is written directly.
#ifndef QUENLITH_APP_OUTPUT_FILE_H_
#define QUENLITH_APP_OUTPUT_FILE_H_

#include <cstdint>
#include <string>

#include "app/input_file.h"
#include "base/byte_stream.h"
#include "quenlith/files.h"

class COutputFile : public ByteSink {
 public:
  COutputFile() = default;
  // Removes the temporary file unless Commit() succeeded.
  ~COutputFile() override;
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  // Prepares to write `path`. Returns false when `path` is the input
  // (through any link), a directory, a regular file the user may not
  // write, or cannot be created. A symbolic link is followed: the file it
  // points to is replaced and the link stays.
  bool Open(const std::string& path, const FileIdentity& input);
  // Why the last Open() returned false.
  quenlith::OutputRefusal refusal() const { return refusal_; }

  // Prepares to write straight to the open descriptor `fd` (a stream the
  // program was handed, such as its standard output): no temporary file,
  // no rename, every write still checked. The descriptor is duplicated;
  // `fd` stays the caller's. Returns false where that is not possible.
  bool OpenStream(int fd);

  bool Write(std::string_view data) override;

  // Everything that can fail before the output takes its name: the
  // permission bits, the text on disk, the close. Returns false on any
  // error (the temporary file is then removed). Several outputs of one run
  // are all prepared before any is committed.
  bool Prepare();

  // Makes the written text the file at the output name (preparing it if
  // that was not done), keeping the permission bits of a file it replaces.
  // Returns false on any error, in which case the output name is left as
  // it was before the run.
  bool Commit();

  // For a commit of several outputs (app/commit.h): the temporary file
  // that holds the text (empty when it is written straight through) and
  // the file it is to replace.
  const std::string& temp_path() const { return temp_path_; }
  const std::string& target_path() const { return target_path_; }
  // The caller renamed temp_path() to target_path(): nothing is left to
  // remove.
  void MarkCommitted();

 private:
  void Discard();

  intptr_t fd_ = -1;         // a file descriptor, or a Windows HANDLE
  std::string target_path_;  // the file that gets replaced
  std::string temp_path_;    // empty when writing directly
  int temp_slot_ = -1;       // of RememberTempFile
  bool keep_mode_ = false;   // set when replacing an existing file
  bool prepared_ = false;    // Prepare() succeeded
  unsigned mode_ = 0;
  quenlith::OutputRefusal refusal_ = quenlith::OutputRefusal::kUnknown;
  uint64_t written_ = 0;       // bytes written so far
  uint64_t sent_to_disk_ = 0;  // bytes whose writing to disk was started
};

// Renames `from` to `to`, replacing a file there, and has the rename on
// disk when it returns. Returns false on failure, `to` then as it was.
bool RenameReplacing(const std::string& from, const std::string& to);

// True when `path` names anything at all, a dangling link too.
bool PathExists(const std::string& path);

// True when `path` is a stream rather than a file: a character device, a
// FIFO or a socket that exists (/dev/stdout, /dev/null, a pipe's name).
bool NamesAStream(const std::string& path);

// Removes the file `path`. Returns false on failure.
bool RemoveFile(const std::string& path);

// True when `path`, its links followed, is a regular file: what a commit
// may move aside and replace.
bool NamesARegularFile(const std::string& path);

// Writes `text` as the file `path` (replacing one there) and has it, and
// its name, on disk when it returns. Returns false on failure.
bool WriteDurably(const std::string& path, const std::string& text);

// The number of this process, as temporary names carry it.
unsigned long CurrentProcessId();

// True when no process of number `pid` runs: its temporary files are
// leftovers. A process this one may not see counts as running.
bool ProcessIsGone(unsigned long pid);

// An operating-system lock on a file beside the outputs, so that two runs
// never commit the same outputs at once. The system lets it go when the
// process ends, however it ends: a kill leaves nothing stale.
class COutputLock {
 public:
  COutputLock() = default;
  // Lets the lock go and removes its file.
  ~COutputLock();
  COutputLock(const COutputLock&) = delete;
  COutputLock& operator=(const COutputLock&) = delete;

  // Takes the lock of `path`, waiting up to `wait_ms` for another run to
  // let it go. Returns false when it could not be taken in that time (or
  // the file cannot be made; *busy tells the two apart).
  bool Take(const std::string& path, int wait_ms, bool* busy);

 private:
  intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
  std::string path_;
  int slot_ = -1;  // of RememberTempFile: an interruption removes it too
};

#endif  // QUENLITH_APP_OUTPUT_FILE_H_
