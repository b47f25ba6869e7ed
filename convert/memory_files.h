// Files held in memory: the page's dropped files and its downloads, and
// the tests' fixtures.
#ifndef QUENLITH_CONVERT_MEMORY_FILES_H_
#define QUENLITH_CONVERT_MEMORY_FILES_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/files.h"

class MemoryInputs : public InputFiles {
 public:
  void Add(const std::string& name, std::string bytes);
  std::unique_ptr<ByteSource> Open(const std::string& name) override;

 private:
  std::map<std::string, std::string> files_;
};

class MemoryOutputs : public OutputFiles {
 public:
  MemoryOutputs();
  ~MemoryOutputs() override;
  MemoryOutputs(const MemoryOutputs&) = delete;
  MemoryOutputs& operator=(const MemoryOutputs&) = delete;

  // Refuses a name made before, as the command line refuses one output
  // over another.
  ByteSink* Create(const std::string& name) override;

  // The outputs in the order they were made: (name, text).
  std::vector<std::pair<std::string, std::string>> Files() const;
  // The text of `name`, or nullptr when none was made.
  const std::string* Find(const std::string& name) const;

 private:
  class Sink;
  std::vector<std::pair<std::string, std::unique_ptr<Sink>>> files_;
};

#endif  // QUENLITH_CONVERT_MEMORY_FILES_H_
