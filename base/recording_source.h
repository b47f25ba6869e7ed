// A byte source that keeps a copy of the first bytes read through it, so
// that a run reading a stream once can still look at the file's start
// afterwards (its header and first coordinates).
#ifndef QUENLITH_BASE_RECORDING_SOURCE_H_
#define QUENLITH_BASE_RECORDING_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/byte_stream.h"

class CRecordingSource : public ByteSource {
 public:
  // `source` must outlive this one; at most `keep` bytes are kept.
  CRecordingSource(ByteSource* source, size_t keep)
      : source_(source), keep_(keep) {}
  CRecordingSource(const CRecordingSource&) = delete;
  CRecordingSource& operator=(const CRecordingSource&) = delete;

  bool Read(char* buffer, size_t size, size_t* got) override {
    const bool ok = source_->Read(buffer, size, got);
    if (ok && kept_.size() < keep_) {
      kept_.append(buffer, std::min(*got, keep_ - kept_.size()));
    }
    return ok;
  }

  // The whole lines among the bytes kept (all of them when the source
  // ended within them).
  std::string_view WholeLines() const {
    if (kept_.size() < keep_) {
      return kept_;
    }
    const size_t last = kept_.rfind('\n');
    return std::string_view(kept_).substr(
        0, last == std::string::npos ? 0 : last + 1);
  }

 private:
  ByteSource* source_;
  size_t keep_;
  std::string kept_;
};

#endif  // QUENLITH_BASE_RECORDING_SOURCE_H_
