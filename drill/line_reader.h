// Splits a byte stream into the lines of a text file: CR LF and LF end a
// line, any other CR is data, the first Ctrl-Z ends the data, and a last line
// without a line end still counts. Knows nothing about drill syntax.
#ifndef QUENLITH_DRILL_LINE_READER_H_
#define QUENLITH_DRILL_LINE_READER_H_

#include <string_view>
#include <vector>

#include "base/byte_stream.h"

class CLineReader {
 public:
  // `source` must outlive the reader.
  explicit CLineReader(ByteSource* source);

  CLineReader(const CLineReader&) = delete;
  CLineReader& operator=(const CLineReader&) = delete;

  // Stores the next line, without its line end, in *line; the view stays
  // valid until the next call. Returns false at the end of the data or on a
  // read error, which failed() then tells apart.
  bool NextLine(std::string_view* line);

  bool failed() const { return failed_; }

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
