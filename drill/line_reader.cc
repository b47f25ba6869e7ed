#include "drill/line_reader.h"

#include <cstring>

namespace {
constexpr char kCtrlZ = '\x1a';
}  // namespace

CLineReader::CLineReader(ByteSource* source, size_t block_size)
    : source_(source), buffer_(block_size) {}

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
  // A text-mode read ends the data at the first Ctrl-Z.
  const void* ctrl_z = std::memchr(buffer_.data() + end_, kCtrlZ, got);
  if (ctrl_z != nullptr) {
    got = static_cast<size_t>(static_cast<const char*>(ctrl_z) -
                              (buffer_.data() + end_));
    at_end_ = true;
  }
  end_ += got;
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
    scanned = begin_ + unread_scanned;
  }
  if (failed_ || begin_ == end_) {
    return false;
  }
  *line = std::string_view(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  return true;
}

bool CLineReader::NextLines(size_t size, std::string_view* lines) {
  // The run ends at the first line end at or after its size-th byte.
  const size_t cut_from = size > 0 ? size - 1 : 0;
  size_t scanned = cut_from;  // bytes after begin_ already searched
  for (;;) {
    const size_t unread = end_ - begin_;
    if (scanned < unread) {
      const void* lf = std::memchr(buffer_.data() + begin_ + scanned, '\n',
                                   unread - scanned);
      if (lf != nullptr) {
        const char* first = buffer_.data() + begin_;
        const size_t length =
            static_cast<size_t>(static_cast<const char*>(lf) - first) + 1;
        *lines = std::string_view(first, length);
        begin_ += length;
        return true;
      }
      scanned = unread;
    }
    if (!Fill()) {
      break;
    }
  }
  // The data ended before such a line end: the rest is the last run. After
  // a read error only its whole lines count.
  size_t length = end_ - begin_;
  if (failed_) {
    while (length > 0 && buffer_[begin_ + length - 1] != '\n') {
      --length;
    }
  }
  if (length == 0) {
    return false;
  }
  *lines = std::string_view(buffer_.data() + begin_, length);
  begin_ += length;
  return true;
}
