/*
 * Hands out in-memory text piecewise; once it is used up, reads succeed with zero bytes.
 */
#include "drill/byte_stream.h"

#include <algorithm>
#include <cstring>

bool CStringSource::Read(char* buffer, size_t size, size_t* got) {
  const size_t n = std::min(size, data_.size());
  if (n > 0) {
    std::memcpy(buffer, data_.data(), n);
  }
  data_.remove_prefix(n);
  *got = n;
  return true;
}
