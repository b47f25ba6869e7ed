/*
 * Moves bytes out of memory or any other source into a caller's buffer or string. Both
 * whole-readers lengthen the string by a block, let the source fill the new tail and cut it back
 * to the count reported, until a read succeeds with no bytes.
 */
#include "base/byte_stream.h"

#include <algorithm>
#include <cstring>

bool CStringSource::Read(char* buffer, size_t size, size_t* got) {
  const size_t n = std::min(size, data_.size());
  if (n > 0) {
    std::memcpy(buffer, data_.data(), n);
  }
  // Once the view is empty, the next call succeeds with 0 bytes, which the loops below take as the
  // end.
  data_.remove_prefix(n);
  *got = n;
  return true;
}

size_t BytesBeforeCtrlZ(const char* data, size_t size) {
  const void* ctrl_z = std::memchr(data, '\x1a', size);
  return ctrl_z == nullptr
             ? size
             : static_cast<size_t>(static_cast<const char*>(ctrl_z) - data);
}

bool ReadAllBytes(ByteSource* source, std::string* data) {
  constexpr size_t kBlock = size_t{256} * 1024;
  for (;;) {
    const size_t old_size = data->size();
    data->resize(old_size + kBlock);
    size_t got = 0;
    const bool ok = source->Read(&(*data)[old_size], kBlock, &got);
    data->resize(old_size + got);
    if (!ok) {
      return false;
    }
    if (got == 0) {
      return true;
    }
  }
}

WholeRead ReadWholeUpTo(ByteSource* source, size_t limit, std::string* data) {
  constexpr size_t kBlock = size_t{64} * 1024;
  for (;;) {
    // Bytes already in the string count toward `limit`, so it must not come in longer than that,
    // or the subtraction below wraps.
    const size_t old_size = data->size();
    // One byte past the limit tells a file of exactly `limit` bytes from a
    // longer one.
    const size_t want = std::min(kBlock, limit + 1 - old_size);
    data->resize(old_size + want);
    size_t got = 0;
    const bool ok = source->Read(&(*data)[old_size], want, &got);
    data->resize(old_size + got);
    if (!ok) {
      return WHOLE_READ_ERROR;
    }
    if (data->size() > limit) {
      return WHOLE_READ_TOO_LARGE;
    }
    if (got == 0) {
      return WHOLE_READ_OK;
    }
  }
}
