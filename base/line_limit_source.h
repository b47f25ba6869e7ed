// A byte source that ends a text at its first Ctrl-Z and refuses a line
// longer than a limit, so that /dev/zero or a file of one endless line
// fails within a second instead of filling memory.
#ifndef QUENLITH_BASE_LINE_LIMIT_SOURCE_H_
#define QUENLITH_BASE_LINE_LIMIT_SOURCE_H_

#include <cstddef>

#include "base/byte_stream.h"

// The longest line a drill file may hold, line end included.
constexpr size_t kMaxLineBytes = size_t{1} << 20;

class CLineLimitSource : public ByteSource {
 public:
  // `source` must outlive this one.
  CLineLimitSource(ByteSource* source, size_t max_line);
  CLineLimitSource(const CLineLimitSource&) = delete;
  CLineLimitSource& operator=(const CLineLimitSource&) = delete;

  // Reads as `source` does, up to the first Ctrl-Z (the end of the data).
  // Returns false, as on a read error, once a line grows beyond the limit;
  // too_long() then tells it apart.
  bool Read(char* buffer, size_t size, size_t* got) override;

  bool too_long() const { return too_long_; }
  // The 1-based line that grew too long.
  unsigned line() const { return line_; }

 private:
  ByteSource* source_;
  size_t max_line_;
  size_t line_bytes_ = 0;  // of the line at hand so far
  unsigned line_ = 1;
  bool at_end_ = false;
  bool too_long_ = false;
};

#endif  // QUENLITH_BASE_LINE_LIMIT_SOURCE_H_
