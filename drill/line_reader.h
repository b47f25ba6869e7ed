// Splits a byte stream into the lines of a text file: CR LF and LF end a
// line, any other CR is data, the first Ctrl-Z ends the data, and a last line
// without a line end still counts. Knows nothing about drill syntax.
#ifndef QUENLITH_DRILL_LINE_READER_H_
#define QUENLITH_DRILL_LINE_READER_H_

#include <string_view>
#include <vector>

#include "drill/byte_stream.h"

class CLineReader {
 public:
  // `source` must outlive the reader. Bytes are read `block_size` at a
  // time.
  explicit CLineReader(ByteSource* source, size_t block_size = kBlockSize);

  CLineReader(const CLineReader&) = delete;
  CLineReader& operator=(const CLineReader&) = delete;

  // Stores the next line, without its line end, in *line; the view stays
  // valid until the next call. Returns false at the end of the data or on a
  // read error, which failed() then tells apart.
  bool NextLine(std::string_view* line);

  // Stores in *lines the next run of whole lines with their line ends: the
  // shortest one of at least `size` bytes, or the rest of the data, whose
  // last line may lack its line end. The view stays valid until the next
  // call. Returns false at the end of the data or on a read error, which
  // failed() then tells apart.
  bool NextLines(size_t size, std::string_view* lines);

  bool failed() const { return failed_; }

  // Large blocks keep system calls rare; a line longer than a block grows
  // the buffer, so lines of any length are read whole.
  static constexpr size_t kBlockSize = size_t{256} * 1024;

 private:
  // Reads more bytes behind the unread ones; false when none came.
  bool Fill();

  ByteSource* source_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // first unread byte
  size_t end_ = 0;    // one past the last byte read
  bool at_end_ = false;
  bool failed_ = false;
};

#endif  // QUENLITH_DRILL_LINE_READER_H_
