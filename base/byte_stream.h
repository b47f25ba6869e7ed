// Where bytes come from and where they go, so that the reader and the writer
// work the same on files, strings and fuzzer input.
#ifndef QUENLITH_BASE_BYTE_STREAM_H_
#define QUENLITH_BASE_BYTE_STREAM_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "quenlith/files.h"

// The library's callers give and take bytes through these (quenlith/
// files.h); every layer reads and writes through them too.
using quenlith::ByteSink;
using quenlith::ByteSource;

// Writes everything to two sinks: a file, and something that reads along.
class CTeeSink : public ByteSink {
 public:
  CTeeSink(ByteSink* first, ByteSink* second)
      : first_(first), second_(second) {}
  bool Write(std::string_view data) override {
    return first_->Write(data) && second_->Write(data);
  }

 private:
  ByteSink* first_;
  ByteSink* second_;
};

// A text-mode read ends the data at the first Ctrl-Z: returns how many of
// the `size` bytes at `data` come before it (all of them without one).
size_t BytesBeforeCtrlZ(const char* data, size_t size);

// Appends everything `source` holds to *data. Returns false on a read
// error.
bool ReadAllBytes(ByteSource* source, std::string* data);

enum WholeRead {
  WHOLE_READ_OK,
  WHOLE_READ_ERROR,     // the source failed before its end
  WHOLE_READ_TOO_LARGE  // more than the limit: not read on
};

// The most a machine file or a GRBL settings dump may hold: a few hundred
// lines are what they have; more is not such a file.
constexpr size_t kMaxSettingsFileBytes = size_t{1} << 20;

// Reads all of `source` into `data`, as long as it holds no more than
// `limit` bytes: a small file (a machine's settings) read whole or not at
// all, never a device that gives bytes without end.
WholeRead ReadWholeUpTo(ByteSource* source, size_t limit, std::string* data);

// A source over bytes in memory, which must outlive it.
class CStringSource : public ByteSource {
 public:
  explicit CStringSource(std::string_view data) : data_(data) {}
  bool Read(char* buffer, size_t size, size_t* got) override;

 private:
  std::string_view data_;
};

#endif  // QUENLITH_BASE_BYTE_STREAM_H_
