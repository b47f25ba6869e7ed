// The files a conversion reads and writes, kept where the caller keeps
// them: on disk for the command line, in memory for the page and the
// tests. The conversion names them (as the options do) and never touches
// a file system itself.
#ifndef QUENLITH_CONVERT_FILES_H_
#define QUENLITH_CONVERT_FILES_H_

#include <memory>
#include <string>

#include "base/byte_stream.h"

class InputFiles {
 public:
  virtual ~InputFiles() = default;
  // The bytes of the file `name`, or nullptr when it cannot be opened.
  virtual std::unique_ptr<ByteSource> Open(const std::string& name) = 0;
  // True when the two names are one file (a link, another spelling): a
  // board merged with itself would drill every hole twice.
  virtual bool SameFile(const std::string& a, const std::string& b) {
    return a == b;
  }
};

// Why an output could not be made, for the message that says so.
enum OutputRefusal {
  OUTPUT_REFUSED,      // no reason known
  OUTPUT_IS_AN_INPUT,  // a file the run reads
  OUTPUT_TAKEN,        // already an output of this run
  OUTPUT_IS_A_FOLDER,
  OUTPUT_FILE_READ_ONLY,  // a file marked read-only
  OUTPUT_NOT_PERMITTED,   // the folder or the file is not the user's
  OUTPUT_NO_FOLDER,       // the folder named does not exist
  OUTPUT_READ_ONLY_DISK,  // the file system is mounted read-only
  OUTPUT_DISK_FULL,
};

class OutputFiles {
 public:
  virtual ~OutputFiles() = default;
  // Where the output `name` is written, or nullptr when it cannot be (it
  // is an input, an output already made, or cannot be created). The sink
  // stays the OutputFiles' own; a run that fails leaves the caller to
  // drop what it wrote.
  virtual ByteSink* Create(const std::string& name) = 0;
  // True when `name` is a stream (standard output, a pipe): nothing can
  // be named beside it.
  virtual bool IsStream(const std::string& /*name*/) { return false; }
  // Why Create(`name`) returned nullptr, where it is known.
  virtual OutputRefusal WhyRefused(const std::string& /*name*/) const {
    return OUTPUT_REFUSED;
  }
};

#endif  // QUENLITH_CONVERT_FILES_H_
