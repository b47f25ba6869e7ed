// The drill file being read, held open for the whole run.
#ifndef QUENLITH_APP_INPUT_FILE_H_
#define QUENLITH_APP_INPUT_FILE_H_

#include <cstdint>
#include <string>

#include "drill/byte_stream.h"

// Identifies a file independently of the name it was reached by, so that
// hard and symbolic links to one file compare equal.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;
};

class CInputFile : public ByteSource {
 public:
  CInputFile() = default;
  ~CInputFile() override;
  CInputFile(const CInputFile&) = delete;
  CInputFile& operator=(const CInputFile&) = delete;

  // Opens `path` for reading. Returns false when it cannot be opened or is
  // a directory. Opening never waits for a writer to appear on a FIFO.
  bool Open(const std::string& path);

  bool Read(char* buffer, size_t size, size_t* got) override;

  const FileIdentity& identity() const { return identity_; }

 private:
  int fd_ = -1;
  FileIdentity identity_;
};

#endif  // QUENLITH_APP_INPUT_FILE_H_
