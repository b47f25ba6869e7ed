#include "base/line_limit_source.h"

#include <cstring>

CLineLimitSource::CLineLimitSource(ByteSource* source, size_t max_line)
    : source_(source), max_line_(max_line) {}

bool CLineLimitSource::Read(char* buffer, size_t size, size_t* got) {
  *got = 0;
  if (too_long_) {
    return false;
  }
  if (at_end_) {
    return true;
  }
  size_t n = 0;
  if (!source_->Read(buffer, size, &n)) {
    return false;
  }
  const void* ctrl_z = std::memchr(buffer, '\x1a', n);
  if (ctrl_z != nullptr) {
    n = static_cast<size_t>(static_cast<const char*>(ctrl_z) - buffer);
    at_end_ = true;
  }
  // Only the bytes after the last line end can make a line too long.
  const char* p = buffer;
  const char* end = buffer + n;
  while (const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
    const char* next = static_cast<const char*>(lf) + 1;
    // The line end is not part of the line.
    if (line_bytes_ + static_cast<size_t>(next - p) - 1 > max_line_) {
      too_long_ = true;
      return false;
    }
    line_bytes_ = 0;
    ++line_;
    p = next;
  }
  line_bytes_ += static_cast<size_t>(end - p);
  if (line_bytes_ > max_line_) {
    too_long_ = true;
    return false;
  }
  *got = n;
  return true;
}
