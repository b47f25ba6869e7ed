// The drill file being read, held open for the whole run.
#ifndef QUENLITH_APP_INPUT_FILE_H_
#define QUENLITH_APP_INPUT_FILE_H_

#include <cstdint>
#include <string>

#include "base/byte_stream.h"

// Identifies a file independently of the name it was reached by, so that
// hard and symbolic links to one file compare equal.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;
  // For a name that does not exist yet: device and inode are its folder's,
  // and this is the name within it, as the file system compares names
  // (upper case on Windows). Empty for an existing file.
  std::string name_in_folder;
};

inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode &&
         a.name_in_folder == b.name_in_folder;
}

// What the system says `path` is, following symbolic links: the file's
// identity, or for a name not yet there its folder's and the name. Returns
// false (identity unknown) when neither can be found.
bool IdentifyPath(const std::string& path, FileIdentity* identity);

class CInputFile : public ByteSource {
 public:
  CInputFile() = default;
  ~CInputFile() override;
  CInputFile(const CInputFile&) = delete;
  CInputFile& operator=(const CInputFile&) = delete;

  // Opens `path` for reading. Returns false when it cannot be opened, is a
  // directory, or is a FIFO that no program writes to: opening never waits
  // for a writer to appear.
  bool Open(const std::string& path);

  // Reads as ByteSource does. A regular file that ends before the size it
  // had when it was opened was cut short while being read: that is a read
  // error, not the end of the data.
  bool Read(char* buffer, size_t size, size_t* got) override;

  const FileIdentity& identity() const { return identity_; }

 private:
  intptr_t fd_ = -1;  // a file descriptor, or a Windows HANDLE
  FileIdentity identity_;
  bool regular_ = false;
  uint64_t size_at_open_ = 0;
  uint64_t bytes_read_ = 0;
  int pending_byte_ = -1;  // read while probing a FIFO, not yet handed out
};

#endif  // QUENLITH_APP_INPUT_FILE_H_
