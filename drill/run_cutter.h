// Cuts a byte stream into runs of whole lines, read straight into each
// run's own buffer: the lines of a text file as CLineReader splits them
// (the first Ctrl-Z ends the data), handed out many at a time.
#ifndef QUENLITH_DRILL_RUN_CUTTER_H_
#define QUENLITH_DRILL_RUN_CUTTER_H_

#include <cstddef>
#include <string>

#include "base/byte_stream.h"

class CRunCutter {
 public:
  // `source` must outlive the cutter.
  // REQUIRES: run_size > 0.
  CRunCutter(ByteSource* source, size_t run_size);

  CRunCutter(const CRunCutter&) = delete;
  CRunCutter& operator=(const CRunCutter&) = delete;

  // Stores in *run the next run of whole lines with their line ends: the
  // shortest one of at least run_size bytes, or the rest of the data, whose
  // last line may lack its line end; after a read error, only the whole
  // lines before it. Returns false when no line is left, at the end of the
  // data or on a read error, which failed() then tells apart.
  bool Next(std::string* run);

  bool failed() const { return failed_; }

 private:
  // Appends the next bytes of the source to *run; false when none came.
  bool ReadMore(std::string* run);

  ByteSource* source_;
  size_t run_size_;
  std::string carry_;  // read beyond the last run's cut
  bool at_end_ = false;
  bool failed_ = false;
};

#endif  // QUENLITH_DRILL_RUN_CUTTER_H_
