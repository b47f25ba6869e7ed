// Where a conversion's bytes come from and go to. The library never
// touches a file system: a caller gives it the drill files (and the
// machine file, the bit file, the GRBL settings) by name through
// InputFiles, and takes every output through OutputFiles. The memory
// files below serve a caller that holds everything in memory.
//
// Part of the public interface: see quenlith/quenlith.h for what stays
// stable.
#ifndef QUENLITH_FILES_H_
#define QUENLITH_FILES_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenlith {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer` and stores their number in *got;
  // *got == 0 means the end of the data. Returns false on a read error.
  virtual bool Read(char* buffer, size_t size, size_t* got) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `data`. Returns false on a write error.
  virtual bool Write(std::string_view data) = 0;
};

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
enum class OutputRefusal {
  kUnknown,
  kIsAnInput,  // a file the run reads
  kTaken,      // already an output of this run
  kIsAFolder,
  kFileReadOnly,  // a file marked read-only
  kNotPermitted,  // the folder or the file is not the user's
  kNoFolder,      // the folder named does not exist
  kReadOnlyDisk,  // the file system is mounted read-only
  kDiskFull,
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
    return OutputRefusal::kUnknown;
  }
};

// Files given in memory, by name.
class MemoryInputs : public InputFiles {
 public:
  void Add(const std::string& name, std::string bytes);
  std::unique_ptr<ByteSource> Open(const std::string& name) override;

 private:
  std::map<std::string, std::string> files_;
};

// The outputs kept in memory. A name made before is refused, as the
// command line refuses one output over another.
class MemoryOutputs : public OutputFiles {
 public:
  MemoryOutputs();
  ~MemoryOutputs() override;
  MemoryOutputs(const MemoryOutputs&) = delete;
  MemoryOutputs& operator=(const MemoryOutputs&) = delete;

  ByteSink* Create(const std::string& name) override;
  OutputRefusal WhyRefused(const std::string& name) const override;

  // The outputs in the order they were made: (name, bytes).
  std::vector<std::pair<std::string, std::string>> Files() const;
  // The bytes of `name`, or nullptr when none was made.
  const std::string* Find(const std::string& name) const;

 private:
  class Sink;
  std::vector<std::pair<std::string, std::unique_ptr<Sink>>> files_;
};

}  // namespace quenlith

#endif  // QUENLITH_FILES_H_
