/*
 * Hands out lines as views straight into one growing buffer. NextLine searches the unread bytes
 * for LF and calls Fill whenever they hold none. Fill may move or reallocate those bytes, so
 * positions are kept as offsets and an earlier view dies with the next call.
 */
#include "drill/line_reader.h"

#include <cstring>

namespace {
// Large blocks keep system calls rare; a line longer than this grows the
// buffer, so lines of any length are read whole.
constexpr size_t kBlockSize = size_t{256} * 1024;
}  // namespace

CLineReader::CLineReader(ByteSource* source)
    : source_(source), buffer_(kBlockSize) {}

bool CLineReader::Fill() {
  if (at_end_) {
    return false;
  }
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) {
    buffer_.resize(buffer_.size() * 2);
  }
  size_t got = 0;
  if (!source_->Read(buffer_.data() + end_, buffer_.size() - end_, &got)) {
    failed_ = true;
    at_end_ = true;
    return false;
  }
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  const size_t text = BytesBeforeCtrlZ(buffer_.data() + end_, got);
  at_end_ = text < got;
  end_ += text;
  return true;
}

bool CLineReader::NextLine(std::string_view* line) {
  size_t scanned = begin_;
  for (;;) {
    const void* lf =
        std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
    if (lf != nullptr) {
      const char* line_begin = buffer_.data() + begin_;
      size_t length =
          static_cast<size_t>(static_cast<const char*>(lf) - line_begin);
      begin_ += length + 1;
      if (length > 0 && line_begin[length - 1] == '\r') {
        --length;
      }
      *line = std::string_view(line_begin, length);
      return true;
    }
    const size_t unread_scanned = end_ - begin_;
    if (!Fill()) {
      break;
    }
    // Fill has moved the unread bytes to the front; the search resumes behind those already
    // searched, so a long line is not rescanned from its start.
    scanned = begin_ + unread_scanned;
  }
  // After a read error the unfinished last line is dropped, not passed off as complete.
  if (failed_ || begin_ == end_) {
    return false;
  }
  *line = std::string_view(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return true;
}
