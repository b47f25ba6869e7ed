// Byte sources and sinks for tests: data handed out in small pieces, a
// read error after some data, and a string sink that can refuse writes.
#ifndef QUENLITH_TESTS_BYTE_STREAMS_H_
#define QUENLITH_TESTS_BYTE_STREAMS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/byte_stream.h"

// Hands the data out `step` bytes at a time, as a pipe might.
class CSteppedSource : public ByteSource {
 public:
  CSteppedSource(std::string data, size_t step)
      : data_(std::move(data)), step_(std::max<size_t>(step, 1)) {}
  bool Read(char* buffer, size_t size, size_t* got) override {
    *got = std::min({size, step_, data_.size() - next_});
    data_.copy(buffer, *got, next_);
    next_ += *got;
    return true;
  }

 private:
  std::string data_;
  size_t step_;
  size_t next_ = 0;
};

// Hands out `first` in one read, then fails.
class CFailingSource : public ByteSource {
 public:
  explicit CFailingSource(std::string first) : first_(std::move(first)) {}
  bool Read(char* buffer, size_t size, size_t* got) override {
    *got = 0;
    if (sent_) {
      return false;
    }
    sent_ = true;
    *got = first_.copy(buffer, size);
    return true;
  }

 private:
  std::string first_;
  bool sent_ = false;
};

// Collects what is written; refuses every write after the first `writes`.
class CStringSink : public ByteSink {
 public:
  explicit CStringSink(size_t writes = SIZE_MAX) : writes_left_(writes) {}
  bool Write(std::string_view data) override {
    if (writes_left_ == 0) {
      return false;
    }
    --writes_left_;
    text.append(data);
    return true;
  }
  std::string text;

 private:
  size_t writes_left_;
};

#endif  // QUENLITH_TESTS_BYTE_STREAMS_H_
